// libFuzzer target for the stored settings document: whatever is read is a valid settings
// record, and it loads back from its own saved text unchanged and without complaint.

#include "../common/fuzz_support.h"
#include "document/settings.h"

#include <QRegularExpression>

using namespace pinora;
using namespace pinora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const SettingsLoad load = loadSettings(text);
    const Settings& s = load.settings;

    static const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
    check(colour.match(s.canvasBackground).hasMatch(), "background is not #rrggbb", s.canvasBackground);
    check(s.canvasPattern == u"dots" || s.canvasPattern == u"none", "unknown pattern", s.canvasPattern);
    static const QStringList positions{QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("right"),
                                       QStringLiteral("bottom")};
    check(positions.contains(s.toolbarPosition), "unknown toolbar position", s.toolbarPosition);
    QStringList order = s.toolbarOrder, known = Settings::defaultToolOrder();
    order.sort(), known.sort();
    check(order == known, "tool order is not every tool once", s.toolbarOrder.join(u','));

    const QByteArray saved = settingsJson(s);
    const SettingsLoad again = loadSettings(saved);
    check(again.problems.isEmpty() && again.error.isEmpty(), "saved settings do not load cleanly",
          again.problems.join(QStringLiteral("; ")), QString::fromUtf8(saved));
    // Unknown members are shared records: compare what is saved, not their addresses.
    check(settingsJson(again.settings) == saved, "saving and loading changes the settings",
          QString::fromUtf8(saved), QString::fromUtf8(settingsJson(again.settings)));
    return 0;
}

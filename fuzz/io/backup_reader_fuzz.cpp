// libFuzzer target for reading a backup archive and preparing its document for a restore.
// An input whose first byte is even is the archive itself; an odd one is its entries' texts
// apart by NUL bytes (manifest.json, board.json, settings.json, then more entry names), put in
// an archive here so the fuzzer reaches the manifest and document checks without having to
// forge CRCs. Every asset taken has a valid id and a safe name, the settings are valid, and
// the prepared document holds stored-form HTML, finite numbers and a board tree the views
// can show.

#include "../common/fuzz_support.h"
#include "io/backup/backup_reader.h"
#include "io/backup/backup_restore.h"
#include "io/zip/entry_path.h"
#include "io/zip/zip_writer.h"
#include "persistence/asset_store.h"

#include <QBuffer>
#include <QSet>

using namespace pinora;
using namespace pinora::fuzz;

namespace {

QByteArray archiveOf(const QByteArray& texts)
{
    const QList<QByteArray> parts = texts.split('\0');
    QByteArray archive;
    QBuffer out(&archive);
    out.open(QIODevice::WriteOnly);
    ZipWriter writer(out, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    static const char* const names[] = {"manifest.json", "board.json", "settings.json"};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i < 3)
            writer.addEntry(QLatin1String(names[i]), parts[i]);
        else
            writer.addEntry(QString::fromUtf8(parts[i]), "\x89PNG");
    }
    writer.finish();
    return archive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto backup = readBackup(data[0] % 2 ? archiveOf(rest) : rest);
    if (!backup)
        return 0;

    check(backup->summary.boards > 0 && backup->summary.cards >= 0, "impossible counts");
    for (const BackupAsset& asset : backup->assets) {
        check(isValidAssetId(asset.id), "an asset with an id we never make", asset.id);
        check(bool(safeEntryPath(asset.entry.name())), "an asset from an unsafe name", asset.entry.name());
    }
    if (backup->settings) {
        const SettingsLoad again = loadSettings(settingsJson(*backup->settings));
        check(again.problems.isEmpty() && settingsJson(again.settings) == settingsJson(*backup->settings),
              "the backup's settings are not valid", QString::fromUtf8(settingsJson(*backup->settings)));
    }

    const auto restored = restoredDocument(*backup);
    if (!restored)
        return 0;
    checkRecords(restored->state.nodesByBoard, restored->state.boards, {.storedHtml = true});
    checkShowable(restored->state, QStringLiteral("(restored backup)"));
    return 0;
}

#include "support/version_compare.h"

#include <QList>

#include <algorithm>

namespace pinora {

namespace {

QList<qint64> versionParts(QStringView version)
{
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        version = version.left(dash);
    QList<qint64> parts;
    for (QStringView part : version.split(QLatin1Char('.'))) {
        qint64 value = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                break;
            // Absurdly long parts saturate rather than overflow.
            value = std::min<qint64>(value * 10 + (c.unicode() - '0'), qint64(1) << 52);
        }
        parts.append(value);
    }
    return parts;
}

} // namespace

int compareVersions(QStringView a, QStringView b)
{
    const QList<qint64> pa = versionParts(a);
    const QList<qint64> pb = versionParts(b);
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 diff = pa.value(i, 0) - pb.value(i, 0);
        if (diff != 0)
            return diff < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace pinora

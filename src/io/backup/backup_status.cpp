#include "io/backup/backup_status.h"

#include <QDateTime>

namespace pinora::backup_status {

namespace {

QString progressText(const QString& verb, int done, int total)
{
    if (total <= 0)
        return {};
    return verb + QStringLiteral(" images ") + QString::number(done) + QLatin1Char('/') +
           QString::number(total);
}

} // namespace

QString packing()
{
    return QStringLiteral("Packing\u2026");
}

QString packingProgress(int done, int total)
{
    return progressText(QStringLiteral("Packing"), done, total);
}

QString saved(int missingAssets)
{
    if (missingAssets <= 0)
        return QStringLiteral("Backup saved");
    return QStringLiteral("Backup saved; ") + QString::number(missingAssets) +
           QStringLiteral(" images were missing");
}

QString exportFailed()
{
    return QStringLiteral("Export failed");
}

QString reading()
{
    return QStringLiteral("Reading backup\u2026");
}

QString readFailed(const QString& message)
{
    return message.isEmpty() ? QStringLiteral("Could not read the backup") : message;
}

QString restoring()
{
    return QStringLiteral("Restoring\u2026");
}

QString restoringProgress(int done, int total)
{
    return progressText(QStringLiteral("Restoring"), done, total);
}

QString restoreFailed(const QString& reason)
{
    const QString text = QStringLiteral("Restore failed; nothing was changed");
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString exportTimeText(const QString& exportedAt, const QLocale& locale)
{
    const QDateTime at = QDateTime::fromString(exportedAt, Qt::ISODateWithMs);
    if (!at.isValid())
        return exportedAt;
    return locale.toString(at.toLocalTime(), QLocale::ShortFormat);
}

QString backupHolds(const LoadedBackup& backup, const QLocale& locale)
{
    QString text = QStringLiteral("This backup holds ") + QString::number(backup.summary.boards) +
                   QStringLiteral(" boards, ") + QString::number(backup.summary.cards) +
                   QStringLiteral(" cards and ") + QString::number(backup.assets.size()) +
                   QStringLiteral(" images");
    if (!backup.summary.exportedAt.isEmpty())
        text += QStringLiteral(", exported ") + exportTimeText(backup.summary.exportedAt, locale);
    return text + QLatin1Char('.');
}

QString replacesEverything(int boardsOnDevice)
{
    return QStringLiteral("Restoring replaces everything on this device: ") +
           QString::number(boardsOnDevice) + QStringLiteral(" boards and their cards and images.");
}

} // namespace pinora::backup_status

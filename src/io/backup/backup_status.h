#pragma once

#include "io/backup/backup_reader.h"

#include <QLocale>
#include <QString>

// The texts of the Backup section: its status line through export, reading and restore, and
// the confirmation shown once a backup has been read. An empty text hides the status line.
namespace pinora::backup_status {

QString packing();                              // "Packing…"
QString packingProgress(int done, int total);   // "Packing images 3/10"; empty with no assets
QString saved(int missingAssets);               // "Backup saved" or "Backup saved; 2 images were missing"
QString exportFailed();                         // "Export failed"
QString reading();                              // "Reading backup…"
QString readFailed(const QString& message);     // the message, or "Could not read the backup"
QString restoring();                            // "Restoring…"
QString restoringProgress(int done, int total); // "Restoring images 3/10"; empty with no assets
// "Restore failed; nothing was changed", then ": " and the reason when there is one (the
// damaged entry's name, the space missing), so the user can tell what to do about it.
QString restoreFailed(const QString& reason = {});

// "This backup holds 3 boards, 12 cards and 4 images, exported <local time>."
QString backupHolds(const LoadedBackup& backup, const QLocale& locale = QLocale());
// "Restoring replaces everything on this device: 5 boards and their cards and images."
QString replacesEverything(int boardsOnDevice);
// The export time in the locale's date-and-time form; text that is not a time as it is.
QString exportTimeText(const QString& exportedAt, const QLocale& locale = QLocale());

} // namespace pinora::backup_status

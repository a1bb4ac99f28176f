#pragma once

#include "document/settings.h"
#include "document/state.h"
#include "io/backup/backup_format.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>
#include <stop_token>

namespace pinora {

class AssetStore;
class HostServices;

// The assets a backup carries: every id a card on any board refers to, each once, in the
// order first met (boards in the order of nodesByBoard, cards in board order). The clipboard
// and the undo history are left out.
QStringList exportedAssetIds(const State& state);

// "pinora-backup-2024-03-09.zip" for that local date.
QString backupFileName(const QDate& localDate = QDate::currentDate());

struct BackupExport {
    int exportedAssets = 0;
    int missingAssets = 0; // referred to by cards but not in the asset store; left out
    qint64 bytes = 0;      // size of the archive written
};

// Writes the backup of this state, these settings and their assets to targetPath. The
// archive is streamed into a temporary file beside the target, asset files copied in
// pieces, so memory stays small whatever the library's size; the target is replaced only
// once the archive is complete and on disk. On failure nothing is left at the target but
// what was there before. Safe on a worker thread: the state is immutable and the asset
// store is thread-safe. A stop requested through `stop` ends it between entries with
// exportCancelled, leaving nothing behind.
std::expected<BackupExport, QString> exportBackup(const State& state, const Settings& settings,
                                                  AssetStore& assets, const QString& targetPath,
                                                  const backup::Progress& progress = {},
                                                  const QDateTime& moment = QDateTime::currentDateTime(),
                                                  std::stop_token stop = {});

inline const QString exportCancelled = QStringLiteral("Export cancelled");

// Asks where to save a backup in the native save dialog, suggesting backupFileName() with
// the "ZIP" filter. Nothing when the user cancelled.
std::optional<QString> chooseBackupTarget(HostServices& host);

} // namespace pinora

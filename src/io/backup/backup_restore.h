#pragma once

#include "document/settings.h"
#include "document/state.h"
#include "io/backup/backup_format.h"
#include "io/backup/backup_reader.h"

#include <QStringList>

#include <expected>
#include <optional>
#include <stop_token>

class QThreadPool;

namespace pinora {

class AssetStore;
class AssetSweep;
class BoardStore;
class SettingsStore;

// A backup ready to take over: its document migrated to the current version with notes and
// titles normalised, its assets already in the asset store.
struct PreparedRestore {
    State state;
    std::optional<Settings> settings;
    QStringList problems; // what the document held that could not be read as stored, or was repaired
};

// The backup's document as this version holds it: migrated from the manifest's storeVersion,
// viewports, current board and recent boards taken as far as they make sense, every note's
// and title's HTML normalised. Pure: touches nothing.
std::expected<PreparedRestore, QString> restoredDocument(const LoadedBackup& backup);

// Asset writes a restore runs at once: a pool handed to prepareRestore needs this many threads.
inline constexpr int kParallelAssetWrites = 8;

// Everything that may fail: the document step above, then each asset streamed into the store
// with its CRC-32 and length checked (an asset of the same id is overwritten, a few at a
// time), with progress (0, n) first and then (done, n) as each finishes, called from the
// writing threads one call at a time. The assets are put in place only once every one has
// arrived whole; a damaged entry ("Damaged ZIP entry: " and its name), too little free space
// for the entries' total, a failed write or a stop requested on the way leaves the document,
// settings and assets as they were, and nothing of the backup on disk. The writes run on
// `writers` (the caller's pool, which may be the one this runs on) or, without one, on a pool
// that lives as long as the call. Safe on a worker thread.
std::expected<PreparedRestore, QString> prepareRestore(const LoadedBackup& backup, AssetStore& assets,
                                                       const backup::Progress& progress = {},
                                                       std::stop_token stop = {},
                                                       QThreadPool* writers = nullptr);

// The one-step replacement, on the UI thread: the store takes the restored document (focus,
// reveal, clipboard and drop target cleared), the undo history is emptied, the settings are
// replaced when the backup had any, and the sweep (when given) is scheduled to remove assets
// nothing refers to any more.
void applyRestore(PreparedRestore restored, BoardStore& board, SettingsStore& settings, AssetSweep* sweep);

// prepareRestore then applyRestore, for callers that may block (the command-line tool).
std::expected<void, QString> restoreBackup(const LoadedBackup& backup, BoardStore& board,
                                           SettingsStore& settings, AssetStore& assets, AssetSweep* sweep,
                                           const backup::Progress& progress = {});

} // namespace pinora

#pragma once

#include "io/backup/backup_reader.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

#include <memory>
#include <optional>
#include <stop_token>

namespace pinora {

class AssetStore;
class AssetSweep;
class BoardStore;
class HostServices;
class SettingsStore;

// What the Backup section of the settings dialog drives: one operation at a time (export,
// reading, restore), the heavy part on the thread pool, the status line's text after every
// step, and the backup read and awaiting confirmation. Stores are touched only on the thread
// the session lives on (the UI thread), and only by the restore's final step.
class BackupSession : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, exporting, reading, confirming, restoring };
    Q_ENUM(Phase)

    BackupSession(HostServices& host, BoardStore& board, SettingsStore& settings, AssetStore& assets,
                  AssetSweep* sweep, QObject* parent = nullptr);
    // Stops an export or restore under way and waits for it: it refers to the stores. A
    // stopped restore leaves everything as it was.
    ~BackupSession() override;

    static constexpr int progressIntervalMs = 50;

    Phase phase() const { return m_phase; }
    bool busy() const
    {
        return m_phase == Phase::exporting || m_phase == Phase::reading || m_phase == Phase::restoring;
    }
    // The status line; empty hides it.
    const QString& status() const { return m_status; }

    // "Export backup…": asks where to save in the native save dialog, then writes the backup
    // there. A cancelled dialog clears the status and writes nothing.
    void exportBackup();
    // The same without the dialog, to a chosen path.
    void exportTo(const QString& path);
    // Stops a running export between two entries; nothing is left at the target and the
    // status line clears.
    void cancelExport();
    // A file chosen in "Restore backup…": read and checked, then awaiting confirmation.
    void read(const QString& path);
    // "Cancel" on the confirmation: drops the backup read.
    void cancel();
    // "Replace everything": restores the backup read. On success the backup is dropped and
    // restored() tells the dialog to close.
    void restore();

    // The confirmation's two sentences, while a backup awaits it.
    QString confirmationSummary() const;
    QString confirmationWarning() const;
    const std::optional<LoadedBackup>& loaded() const { return m_loaded; }

Q_SIGNALS:
    void phaseChanged(pinora::BackupSession::Phase phase);
    void statusChanged(const QString& status);
    // Assets done out of the total while an export or restore runs; at most one every
    // progressIntervalMs, besides the first and the last.
    void progressChanged(int done, int total);
    void exported(int missingAssets);
    void restored();

private:
    void setPhase(Phase phase);
    void setStatus(const QString& status);
    // Progress from a worker thread, shown on ours, throttled: a progress callback for the
    // worker that posts the status text of (done, total) with its figures.
    std::function<void(int, int)> progressPoster(QString (*text)(int done, int total));

    HostServices& m_host;
    BoardStore& m_board;
    SettingsStore& m_settings;
    AssetStore& m_assets;
    AssetSweep* m_sweep;
    Phase m_phase = Phase::idle;
    QString m_status;
    std::optional<LoadedBackup> m_loaded;
    std::stop_source m_stop;
    // The session's work (one operation at a time, and a restore's asset writes), so the
    // destructor knows what to wait for.
    QThreadPool m_pool;
};

} // namespace pinora

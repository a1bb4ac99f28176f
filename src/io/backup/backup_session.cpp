/*
 * Runs the backup operations one at a time on the session's own thread pool and applies each
 * result back on the object's thread. read is accepted whenever nothing is busy and ends in
 * confirming, holding the LoadedBackup. restore or cancel then leave confirming. Each worker gets
 * copies of the state, or a pointer to m_loaded, together with a token from m_stop. The .then
 * continuations set the phase and status, and worker progress reaches this object through
 * progressPoster's throttled, queued calls.
 */
#include "io/backup/backup_session.h"

#include "document/board_store.h"
#include "document/settings.h"
#include "host/host_services.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_restore.h"
#include "io/backup/backup_status.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "support/log.h"
#include "support/thread_priority.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <atomic>

#include <QtConcurrent>

namespace pinora {

BackupSession::BackupSession(HostServices& host, BoardStore& board, SettingsStore& settings,
                             AssetStore& assets, AssetSweep* sweep, QObject* parent)
    : QObject(parent), m_host(host), m_board(board), m_settings(settings), m_assets(assets), m_sweep(sweep)
{
    // The restore hands this same pool to prepareRestore for its asset writes, which needs
    // kParallelAssetWrites threads.
    m_pool.setMaxThreadCount(kParallelAssetWrites);
}

BackupSession::~BackupSession()
{
    // The results' continuations run on this thread and are dropped with this object, so
    // only the workers are waited for.
    m_stop.request_stop();
    // Blocks until every task queued on m_pool has returned, so no worker still reads m_loaded or
    // the stores once the members go.
    m_pool.waitForDone();
}

void BackupSession::setPhase(Phase phase)
{
    // Equal values emit nothing, so listeners see only real changes.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void BackupSession::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

std::function<void(int, int)> BackupSession::progressPoster(QString (*text)(int done, int total))
{
    // Thousands of small assets would otherwise post thousands of repaints; the worker calls
    // one at a time, but not always from the same thread.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // last starts one interval back so that the first call always passes the time check. With 50
    // ms and calls at 10, 30 and 70 ms for done 1 to 3 of 10, the calls at 10 and 70 post and the
    // one at 30 is dropped (30 - 10 < 50).
    auto last = std::make_shared<std::atomic<qint64>>(-progressIntervalMs);
    return [this, text, clock, last](int done, int total) {
        const qint64 now = clock->elapsed();
        // done 0 and done total always post, whatever the time since the last post.
        if (done != 0 && done != total && now - last->load() < progressIntervalMs)
            return;
        last->store(now);
        // The status text is built on the worker thread and applied on this object's thread;
        // progressChanged is emitted only if an operation is still busy when the queued call runs.
        QMetaObject::invokeMethod(
            this,
            [this, status = text(done, total), done, total] {
                setStatus(status);
                if (busy())
                    Q_EMIT progressChanged(done, total);
            },
            Qt::QueuedConnection);
    };
}

void BackupSession::exportBackup()
{
    // Refused while another operation runs or a backup awaits confirmation.
    if (busy() || m_phase == Phase::confirming)
        return;
    const auto path = chooseBackupTarget(m_host);
    if (!path) {
        setStatus({});
        return;
    }
    exportTo(*path);
}

void BackupSession::exportTo(const QString& path)
{
    if (busy() || m_phase == Phase::confirming)
        return;
    setPhase(Phase::exporting);
    setStatus(backup_status::packing());
    // The state and settings as they are now; records never change, so the copy is cheap and
    // safe to read on another thread.
    const State state = m_board.state();
    const Settings settings = m_settings.settings();
    // A fresh stop source for each operation, so a stop requested earlier does not stop this one;
    // the worker holds only its token.
    m_stop = std::stop_source();
    QtConcurrent::run(&m_pool, [this, state, settings, path,
                                progress = progressPoster(&backup_status::packingProgress),
                                stop = m_stop.get_token()] {
        lowerThreadPriority();
        return pinora::exportBackup(state, settings, m_assets, path, progress, QDateTime::currentDateTime(),
                                    stop);
    }).then(this, [this](std::expected<BackupExport, QString> result) {
        setPhase(Phase::idle);
        // A failure after a stop request counts as a cancel: the status clears and nothing is
        // logged.
        if (!result && m_stop.stop_requested()) {
            setStatus({});
            return;
        }
        if (!result) {
            log::warning(QStringLiteral("export failed"), result.error());
            setStatus(backup_status::exportFailed());
            return;
        }
        setStatus(backup_status::saved(result->missingAssets));
        Q_EMIT exported(result->missingAssets);
    });
}

void BackupSession::cancelExport()
{
    // Only an export is stopped here; a restore under way is not.
    if (m_phase == Phase::exporting)
        m_stop.request_stop();
}

void BackupSession::read(const QString& path)
{
    if (busy())
        return;
    // Any backup awaiting confirmation is dropped first, so a failed read leaves nothing to
    // restore.
    m_loaded.reset();
    setPhase(Phase::reading);
    setStatus(backup_status::reading());
    // Only the path is captured; opening the archive and every check run on the pool.
    QtConcurrent::run(&m_pool, [path] {
        lowerThreadPriority();
        return readBackup(path);
    }).then(this, [this](std::expected<LoadedBackup, QString> result) {
        if (!result) {
            log::warning(QStringLiteral("could not read backup"), result.error());
            setPhase(Phase::idle);
            setStatus(backup_status::readFailed(result.error()));
            return;
        }
        m_loaded = std::move(*result);
        setStatus({});
        setPhase(Phase::confirming);
    });
}

void BackupSession::cancel()
{
    if (m_phase != Phase::confirming)
        return;
    m_loaded.reset();
    setPhase(Phase::idle);
}

void BackupSession::restore()
{
    // m_loaded stays set until the restore succeeds, so the pointer the worker reads stays valid
    // for the whole run.
    if (m_phase != Phase::confirming || !m_loaded)
        return;
    setPhase(Phase::restoring);
    setStatus(backup_status::restoring());
    // Restored assets wait a while for the document that refers to them; a large restore
    // can outlast the sweep's grace period, so no sweep runs until it is done.
    if (m_sweep)
        m_sweep->suspend();
    // The backup stays ours until the end; the worker only reads it.
    const LoadedBackup* backup = &*m_loaded;
    m_stop = std::stop_source();
    QtConcurrent::run(&m_pool, [this, backup, progress = progressPoster(&backup_status::restoringProgress),
                                stop = m_stop.get_token()] {
        lowerThreadPriority();
        // Passing m_pool runs the asset writes on the session's own threads, so the destructor's
        // waitForDone covers them as well.
        return prepareRestore(*backup, m_assets, progress, stop, &m_pool);
    }).then(this, [this](std::expected<PreparedRestore, QString> prepared) {
        // Resumes the sweep on both the failure and the success path, after applyRestore has
        // scheduled it.
        const auto resumeSweep = qScopeGuard([this] {
            if (m_sweep)
                m_sweep->resume();
        });
        if (!prepared) {
            log::warning(QStringLiteral("restore failed"), prepared.error());
            // A failed restore goes back to confirming with the backup still held, so it can be
            // retried or cancelled.
            setPhase(Phase::confirming);
            setStatus(backup_status::restoreFailed(prepared.error()));
            return;
        }
        applyRestore(std::move(*prepared), m_board, m_settings, m_sweep);
        m_loaded.reset();
        setStatus({});
        setPhase(Phase::idle);
        Q_EMIT restored();
    });
}

QString BackupSession::confirmationSummary() const
{
    return m_loaded ? backup_status::backupHolds(*m_loaded) : QString();
}

QString BackupSession::confirmationWarning() const
{
    // Counts the boards in the current store, which the restore would replace, not the backup's
    // boards.
    return m_loaded ? backup_status::replacesEverything(int(m_board.state().boards.size())) : QString();
}

} // namespace pinora

#pragma once

#include "persistence/asset_store.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

namespace pinora {

// Deletes stored assets nothing refers to any more: not the document, not any undo step,
// not the clipboard, and not stored within the last minute. One timer: scheduling again
// restarts the wait.
class AssetSweep : public QObject {
    Q_OBJECT
public:
    // referencedIds runs on the UI thread at the start of each run and must be quick.
    using References = std::function<QSet<QString>()>;
    AssetSweep(AssetStore& assets, References referencedIds, QObject* parent = nullptr);
    // Waits for a sweep under way.
    ~AssetSweep() override;

    static constexpr int defaultDelayMs = 2000;
    static constexpr int firstDelayMs = 3000;

    void schedule(int delayMs = defaultDelayMs);
    bool isScheduled() const { return m_timer.isActive(); }
    int remainingMs() const { return m_timer.remainingTime(); }
    bool isRunning() const { return m_running; }

    // Holds runs off while something stores assets the document does not refer to yet for
    // longer than the recent-put window (a restore); a run due meanwhile happens on resume.
    void suspend();
    void resume();
    bool isSuspended() const { return m_suspended > 0; }

    // One run, blocking (listing and deletion included). Returns the ids removed.
    HostResult<QStringList> runNow();

Q_SIGNALS:
    void swept(const QStringList& removed);

private:
    void start();
    // The part that touches the disk; safe off the UI thread.
    static HostResult<QStringList> sweep(AssetStore& assets, const QSet<QString>& referenced);

    AssetStore& m_assets;
    References m_references;
    QTimer m_timer;
    bool m_running = false;
    QFuture<HostResult<QStringList>> m_work;
    bool m_again = false;
    int m_suspended = 0;
};

} // namespace pinora

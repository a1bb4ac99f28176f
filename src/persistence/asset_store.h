#pragma once

#include "host/host_services.h"
#include "support/thread_priority.h"

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace pinora {

struct Blob {
    QByteArray bytes;
    QString mime;
};

// An asset id becomes part of a file name, so only ids of the shape we make are accepted:
// letters, digits, '-' and '_', at most 128 of them. Ids from backups, dumps or a damaged
// document that could point anywhere else are refused everywhere.
bool isValidAssetId(const QString& id);

// Pictures, files and preview images, one file per asset in the data folder's assets/,
// named by id and the extension of its media type. Every operation is safe from any thread;
// the QFuture forms run on the store's own threads so the UI never waits on the disk, and
// none of that work outlives the store.
class AssetStore : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // clock: monotonic milliseconds (tests move it forward to age recent puts).
    explicit AssetStore(HostServices& host, Clock clock = {}, QObject* parent = nullptr);
    // Cancels the work not started yet and waits for the work under way.
    ~AssetStore() override;

    // Runs work that reads or writes assets on the store's threads, below the UI thread's
    // priority (see lowerThreadPriority). Work still waiting when the store goes never runs: its future is
    // cancelled, so continuations attached with QFuture::then do not run either.
    template <typename Work> QFuture<std::invoke_result_t<Work>> run(Work work);
    // The store's threads, for work that follows its own (a decoded picture scaled for drawing).
    QThreadPool* threads() { return &m_pool; }

    static constexpr std::chrono::milliseconds recentWindow{60000};

    // Blocking forms: for worker threads, the command-line tool and restores.
    HostResult<void> putSync(const QString& id, const Blob& blob);
    std::optional<Blob> getSync(const QString& id);
    HostResult<void> deleteSync(const QStringList& ids);
    HostResult<QStringList> keysSync();
    std::optional<QString> pathSync(const QString& id);

    // A batch of assets written whole before any of them shows (a restore): each is streamed
    // by `fill` into a temporary file beside the assets, and only commitStaged() puts the
    // batch in place, synced to the disk first; discardStaged() removes one. A crash leaves no
    // asset half-written.
    struct StagedAsset {
        QString id;
        QString fileName; // its file under assets/ once committed
        QString tempName; // where it waits until then
    };
    using Fill = std::function<HostResult<void>(QIODevice& out)>;
    HostResult<StagedAsset> stageSync(const QString& id, const QString& mime, const Fill& fill);
    // Syncs the staged files, renames each into place in turn and syncs the folder once at the
    // end (a sync per asset would wait for the disk once each). Stops at the first failure,
    // reporting how many are in place by then.
    struct CommitFailure {
        size_t committed = 0;
        QString error;
    };
    std::expected<void, CommitFailure> commitStaged(const std::vector<StagedAsset>& batch);
    void discardStaged(const StagedAsset& staged);
    // Bytes free on the disk that holds the assets; none when that cannot be told.
    std::optional<qint64> availableBytes() const;

    QFuture<HostResult<void>> put(const QString& id, Blob blob);
    QFuture<std::optional<Blob>> get(const QString& id);
    QFuture<HostResult<void>> remove(const QStringList& ids);
    QFuture<HostResult<QStringList>> keys();

    // The decoded picture of an asset for drawing, decoded once on first request and kept
    // until the asset is released; a null image when it cannot be read or decoded.
    QFuture<QImage> displayHandle(const QString& id);
    bool hasDisplayHandle(const QString& id) const;
    // Frees the display handles, then deletes the files.
    HostResult<void> release(const QStringList& ids);

    // Ids stored less than a minute ago; older entries are forgotten on the way.
    QSet<QString> recentlyStored();

Q_SIGNALS:
    void released(const QStringList& ids);

private:
    std::optional<QString> fileNameOf(const QString& id); // with one re-listing on a miss
    HostResult<void> relist();
    // The asset's file is now `fileName`; an older file of it under another extension goes.
    void adopt(const QString& id, const QString& fileName);
    QString assetsFolder() const;

    HostServices& m_host;
    Clock m_clock;
    mutable std::mutex m_mutex;
    bool m_indexed = false;
    std::map<QString, QString> m_index; // id -> file name
    std::map<QString, std::chrono::milliseconds> m_recent;
    std::map<QString, QFuture<QImage>> m_handles;
    std::atomic<bool> m_stopping = false;
    QThreadPool m_pool;
};

template <typename Work> QFuture<std::invoke_result_t<Work>> AssetStore::run(Work work)
{
    using T = std::invoke_result_t<Work>;
    return QtConcurrent::run(&m_pool, [this, work = std::move(work)](QPromise<T>& promise) {
        lowerThreadPriority();
        if (m_stopping) {
            promise.future().cancel();
            return;
        }
        if constexpr (std::is_void_v<T>)
            work();
        else
            promise.addResult(work());
    });
}

} // namespace pinora

#pragma once

#include "host/host_services.h"
#include "persistence/pending_document.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pinora {

namespace detail {
class LazyText;
class KeyQueue;
} // namespace detail

// The documents' road to disk: a synchronous in-memory key-value map whose keys
// "pinora-store" and "pinora-settings" are mirrored into board.json and settings.json.
// Every write goes to "<file>.tmp" and is renamed into place, strictly in order per key, on
// a writer thread of that key, so a slow or failing file never holds up another. A failed
// write is tried again on a growing delay until one succeeds; a file that exists but could
// not be read is never written or deleted, so nothing on disk is replaced unseen.
class DataFolderStore : public QObject {
    Q_OBJECT
public:
    explicit DataFolderStore(HostServices& host, QObject* parent = nullptr);
    // Lets every queued write finish: nothing handed over is ever dropped.
    ~DataFolderStore() override;

    static const QString boardKey;    // "pinora-store"
    static const QString settingsKey; // "pinora-settings"
    // The file of a key, or an empty string for a key that lives in memory only.
    static QString fileForKey(const QString& key);

    // Creates the data folder and assets/, then reads the documents into memory. On failure
    // the keys read so far stay and the error says what went wrong; a file that exists but
    // cannot be read does not stop the others from being read (see unreadable()).
    std::expected<void, QString> open();
    bool isOpen() const { return m_open; }

    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 30000;

    // Keys whose file exists but could not be read at open(), with the read error. They are
    // held in memory only from then on: their files are left exactly as they are.
    const std::map<QString, QString>& unreadable() const { return m_unreadable; }
    // Keys whose last write failed and has not succeeded since, with the error of the last try.
    const std::map<QString, QString>& failing() const { return m_failing; }
    // Keys holding a change that is not on disk (a failing write, or a change to an unreadable
    // key), in key-table order.
    QStringList unsavedKeys() const;
    bool hasUnsavedChanges() const { return !unsavedKeys().isEmpty(); }
    // Tries every failing write again now rather than at the next retry.
    void retryNow();

    std::optional<QByteArray> getItem(const QString& key) const;
    void setItem(const QString& key, QByteArray text);
    // As setItem, but serialisation happens on the key's writer thread. A reader that asks
    // before then serialises on the spot; the work is never done twice.
    void setDocument(const QString& key, std::shared_ptr<const PendingDocument> document);
    void removeItem(const QString& key);
    void clear();
    int length() const { return static_cast<int>(m_order.size()); }
    std::optional<QString> key(int index) const;

    // Announces "pinora:flush" (writers hand over what they hold), then calls done on this
    // thread once every file task queued up to now has settled.
    void flush(std::function<void()> done);
    // Blocking form for the command-line tool and shut-down: waits for every queue to empty.
    bool waitForIdle(int timeoutMs = -1);

    // File helpers for the asset store and exports; paths are relative to the data folder
    // unless absolute (then they must be a path the user picked).
    HostResult<QStringList> listFiles(const QString& subFolder) const;
    HostResult<void> writeBytes(const QString& path, const QByteArray& bytes) const;
    HostResult<QByteArray> readBytes(const QString& path) const;
    HostResult<void> deleteFile(const QString& path) const;
    QString dataFolderPath() const;
    HostServices& host() const { return m_host; }

    static inline const char* flushEventName = "pinora:flush";

Q_SIGNALS:
    // "pinora:flush": connected handlers must hand over their pending values synchronously.
    void flushRequested();
    void fileWritten(const QString& fileName);
    void fileFailed(const QString& fileName, const QString& error);
    // unreadable(), failing() or unsavedKeys() changed.
    void saveStatusChanged();

private:
    friend class detail::KeyQueue;

    struct Entry {
        QByteArray text;
        std::shared_ptr<detail::LazyText> lazy;
    };
    void put(const QString& key, Entry entry);
    // The key's queue, or nothing for a key that never reaches disk (memory-only or unreadable).
    detail::KeyQueue* queueFor(const QString& key);
    void enqueueCurrent(const QString& key, detail::KeyQueue& queue);
    void taskFinished(const QString& key, quint64 seq, bool ok, const QString& error);
    void taskSettled();
    void retry();

    HostServices& m_host;
    bool m_open = false;
    std::map<QString, Entry> m_values;
    QStringList m_order;
    std::map<QString, std::unique_ptr<detail::KeyQueue>> m_queues;
    std::map<QString, QString> m_unreadable;
    std::set<QString> m_changedUnreadable;
    std::map<QString, QString> m_failing;
    QTimer m_retry;
    int m_retryDelayMs = kFirstRetryMs;
    struct Waiter {
        std::map<QString, quint64> targets;
        std::function<void()> done;
    };
    std::vector<Waiter> m_waiters;
};

} // namespace pinora

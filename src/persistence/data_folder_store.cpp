#include "persistence/data_folder_store.h"

#include "support/log.h"

#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pinora {

const QString DataFolderStore::boardKey = QStringLiteral("pinora-store");
const QString DataFolderStore::settingsKey = QStringLiteral("pinora-settings");

namespace detail {

// Text that is serialised at most once, by whoever needs it first.
class LazyText {
public:
    LazyText(std::shared_ptr<const PendingDocument> doc, QByteArray fallback)
        : m_doc(std::move(doc)), m_fallback(std::move(fallback))
    {
    }

    // The text, or the previous text (and ok false) when serialising failed.
    QByteArray get(bool* ok = nullptr)
    {
        std::call_once(m_once, [this] {
            auto json = m_doc->toJson();
            if (json) {
                m_text = std::move(*json);
            } else {
                m_failed = true;
                m_text = m_fallback;
                log::warning(QStringLiteral("could not persist state"), json.error());
            }
            m_doc.reset();
            m_fallback.clear();
        });
        if (ok)
            *ok = !m_failed;
        return m_text;
    }

private:
    std::once_flag m_once;
    std::shared_ptr<const PendingDocument> m_doc;
    QByteArray m_fallback;
    QByteArray m_text;
    bool m_failed = false;
};

// One key's file tasks, run in order on a thread of their own.
class KeyQueue {
public:
    struct Task {
        enum Kind { Write, Delete } kind;
        QByteArray text;
        std::shared_ptr<LazyText> lazy;
        quint64 seq = 0;
    };

    KeyQueue(HostServices& host, QString key, QString fileName, QPointer<DataFolderStore> store)
        : m_host(host), m_key(std::move(key)), m_file(std::move(fileName)), m_store(std::move(store)),
          m_thread([this] { run(); })
    {
    }

    ~KeyQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

    quint64 enqueue(Task task)
    {
        std::lock_guard lock(m_mutex);
        task.seq = ++m_enqueued;
        // A write not yet started is superseded by a newer one: the file only ever needs
        // the latest text, and the order of what does get written is unchanged.
        if (task.kind == Task::Write && !m_tasks.empty() && m_tasks.back().kind == Task::Write)
            m_tasks.back() = std::move(task);
        else
            m_tasks.push_back(std::move(task));
        m_cv.notify_all();
        return m_enqueued;
    }

    quint64 enqueuedSeq() const
    {
        std::lock_guard lock(m_mutex);
        return m_enqueued;
    }

    quint64 settledSeq() const
    {
        std::lock_guard lock(m_mutex);
        return m_settled;
    }

    bool waitIdle(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        auto idle = [this] { return m_settled == m_enqueued; };
        if (timeoutMs < 0) {
            m_idleCv.wait(lock, idle);
            return true;
        }
        return m_idleCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
    }

private:
    void run()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return; // stopping, and everything handed over has been written
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            QString error;
            const bool ok = execute(task, &error);
            {
                std::lock_guard lock(m_mutex);
                m_settled = task.seq;
            }
            m_idleCv.notify_all();
            notify(task.seq, ok, error);
        }
    }

    bool execute(const Task& task, QString* error)
    {
        if (task.kind == Task::Delete) {
            auto exists = m_host.exists(m_file);
            if (!exists) {
                *error = exists.error();
            } else if (*exists) {
                if (auto r = m_host.remove(m_file); !r)
                    *error = r.error();
            }
        } else {
            bool serialised = true;
            const QByteArray text = task.lazy ? task.lazy->get(&serialised) : task.text;
            if (!serialised)
                return true; // already reported as "could not persist state"; the file keeps its last good
                             // text
            const QString tmp = m_file + QStringLiteral(".tmp");
            if (auto w = m_host.writeFile(tmp, text); !w) {
                *error = w.error();
                m_host.remove(tmp); // a half-written copy only takes the room a retry needs
            } else if (auto r = m_host.rename(tmp, m_file); !r)
                *error = r.error();
        }
        if (error->isEmpty())
            return true;
        log::warning(QStringLiteral("could not write"), m_file + QStringLiteral(": ") + *error);
        return false;
    }

    void notify(quint64 seq, bool ok, const QString& error)
    {
        QPointer<DataFolderStore> store = m_store;
        const QString key = m_key;
        QMetaObject::invokeMethod(
            store.data(),
            [store, key, seq, ok, error] {
                if (store)
                    store->taskFinished(key, seq, ok, error);
            },
            Qt::QueuedConnection);
    }

    HostServices& m_host;
    const QString m_key;
    const QString m_file;
    QPointer<DataFolderStore> m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idleCv;
    std::deque<Task> m_tasks;
    quint64 m_enqueued = 0;
    quint64 m_settled = 0;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once everything above exists
};

} // namespace detail

DataFolderStore::DataFolderStore(HostServices& host, QObject* parent) : QObject(parent), m_host(host)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &DataFolderStore::retry);
}

DataFolderStore::~DataFolderStore()
{
    // Queue destructors drain their tasks before joining.
    m_queues.clear();
}

QString DataFolderStore::fileForKey(const QString& key)
{
    if (key == boardKey)
        return QStringLiteral("board.json");
    if (key == settingsKey)
        return QStringLiteral("settings.json");
    return {};
}

std::expected<void, QString> DataFolderStore::open()
{
    if (auto r = m_host.mkdir(QString(), true); !r)
        return std::unexpected(r.error());
    if (auto r = m_host.mkdir(QStringLiteral("assets"), true); !r)
        return std::unexpected(r.error());
    QString firstError;
    for (const QString& key : {boardKey, settingsKey}) {
        const QString file = fileForKey(key);
        auto exists = m_host.exists(file);
        if (!exists)
            return std::unexpected(exists.error());
        if (!*exists)
            continue;
        auto bytes = m_host.readFile(file);
        if (!bytes) {
            // Whatever is in there may be the user's only copy: never write over it.
            m_unreadable[key] = bytes.error();
            if (firstError.isEmpty())
                firstError = bytes.error();
            continue;
        }
        put(key, Entry{*bytes, {}});
    }
    if (!m_unreadable.empty())
        Q_EMIT saveStatusChanged();
    if (!firstError.isEmpty())
        return std::unexpected(firstError);
    m_open = true;
    return {};
}

QStringList DataFolderStore::unsavedKeys() const
{
    QStringList keys;
    for (const QString& key : {boardKey, settingsKey})
        if (m_failing.contains(key) || m_changedUnreadable.contains(key))
            keys << key;
    return keys;
}

std::optional<QByteArray> DataFolderStore::getItem(const QString& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second.lazy ? it->second.lazy->get() : it->second.text;
}

void DataFolderStore::put(const QString& key, Entry entry)
{
    if (!m_values.contains(key))
        m_order << key;
    m_values[key] = std::move(entry);
}

void DataFolderStore::setItem(const QString& key, QByteArray text)
{
    put(key, Entry{text, {}});
    if (auto* q = queueFor(key))
        q->enqueue({detail::KeyQueue::Task::Write, std::move(text), {}});
}

void DataFolderStore::setDocument(const QString& key, std::shared_ptr<const PendingDocument> document)
{
    auto lazy = std::make_shared<detail::LazyText>(std::move(document), getItem(key).value_or(QByteArray()));
    put(key, Entry{{}, lazy});
    if (auto* q = queueFor(key))
        q->enqueue({detail::KeyQueue::Task::Write, {}, lazy});
}

void DataFolderStore::removeItem(const QString& key)
{
    if (m_values.erase(key))
        m_order.removeOne(key);
    if (auto* q = queueFor(key))
        q->enqueue({detail::KeyQueue::Task::Delete, {}, {}});
}

void DataFolderStore::enqueueCurrent(const QString& key, detail::KeyQueue& queue)
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        queue.enqueue({detail::KeyQueue::Task::Delete, {}, {}});
    else
        queue.enqueue({detail::KeyQueue::Task::Write, it->second.text, it->second.lazy});
}

void DataFolderStore::clear()
{
    const QStringList keys = m_order;
    for (const auto& k : keys)
        removeItem(k);
}

std::optional<QString> DataFolderStore::key(int index) const
{
    if (index < 0 || index >= m_order.size())
        return std::nullopt;
    return m_order.at(index);
}

detail::KeyQueue* DataFolderStore::queueFor(const QString& key)
{
    const QString file = fileForKey(key);
    if (file.isEmpty())
        return nullptr;
    if (m_unreadable.contains(key)) {
        if (m_changedUnreadable.insert(key).second)
            Q_EMIT saveStatusChanged();
        return nullptr;
    }
    auto& q = m_queues[key];
    if (!q)
        q = std::make_unique<detail::KeyQueue>(m_host, key, file, QPointer<DataFolderStore>(this));
    return q.get();
}

void DataFolderStore::taskFinished(const QString& key, quint64 seq, bool ok, const QString& error)
{
    const QString file = fileForKey(key);
    if (ok)
        Q_EMIT fileWritten(file);
    else
        Q_EMIT fileFailed(file, error);
    // Only the outcome of the latest task says whether the key's file is up to date.
    const bool latest = m_queues.at(key)->enqueuedSeq() == seq;
    if (ok && latest && m_failing.erase(key)) {
        if (m_failing.empty()) {
            m_retry.stop();
            m_retryDelayMs = kFirstRetryMs;
        }
        Q_EMIT saveStatusChanged();
    } else if (!ok && latest) {
        const bool changed = m_failing[key] != error;
        m_failing[key] = error;
        if (!m_retry.isActive())
            m_retry.start(m_retryDelayMs);
        if (changed)
            Q_EMIT saveStatusChanged();
    }
    taskSettled();
}

void DataFolderStore::retry()
{
    m_retryDelayMs = std::min(m_retryDelayMs * 2, kLongestRetryMs);
    for (const auto& [key, error] : m_failing) {
        auto& queue = *m_queues.at(key);
        // A newer task already on its way settles the key either way.
        if (queue.settledSeq() == queue.enqueuedSeq())
            enqueueCurrent(key, queue);
    }
}

void DataFolderStore::retryNow()
{
    m_retry.stop();
    m_retryDelayMs = kFirstRetryMs;
    for (const auto& [key, error] : m_failing)
        enqueueCurrent(key, *m_queues.at(key));
}

void DataFolderStore::flush(std::function<void()> done)
{
    Q_EMIT flushRequested();
    Waiter waiter{{}, std::move(done)};
    for (const auto& [key, q] : m_queues)
        waiter.targets[key] = q->enqueuedSeq();
    m_waiters.push_back(std::move(waiter));
    // Settles at once when nothing is queued; still asynchronous, as callers expect.
    QMetaObject::invokeMethod(
        this, [this] { taskSettled(); }, Qt::QueuedConnection);
}

void DataFolderStore::taskSettled()
{
    std::vector<std::function<void()>> ready;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        bool settled = true;
        for (const auto& [key, target] : it->targets)
            if (m_queues.at(key)->settledSeq() < target)
                settled = false;
        if (settled) {
            ready.push_back(std::move(it->done));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& done : ready)
        if (done)
            done();
}

bool DataFolderStore::waitForIdle(int timeoutMs)
{
    bool ok = true;
    for (const auto& [key, q] : m_queues)
        ok = q->waitIdle(timeoutMs) && ok;
    return ok;
}

HostResult<QStringList> DataFolderStore::listFiles(const QString& subFolder) const
{
    auto entries = m_host.readDir(subFolder);
    if (!entries)
        return std::unexpected(entries.error());
    QStringList names;
    for (const auto& e : *entries)
        if (e.isFile)
            names << e.name;
    return names;
}

HostResult<void> DataFolderStore::writeBytes(const QString& path, const QByteArray& bytes) const
{
    return m_host.writeFile(path, bytes);
}

HostResult<QByteArray> DataFolderStore::readBytes(const QString& path) const
{
    return m_host.readFile(path);
}

HostResult<void> DataFolderStore::deleteFile(const QString& path) const
{
    auto exists = m_host.exists(path);
    if (!exists)
        return std::unexpected(exists.error());
    if (!*exists)
        return {};
    return m_host.remove(path);
}

QString DataFolderStore::dataFolderPath() const
{
    return m_host.resolveDirectory(BaseDirectory::AppData);
}

} // namespace pinora

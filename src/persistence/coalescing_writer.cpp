#include "persistence/coalescing_writer.h"

#include "support/json.h"

#include <QGuiApplication>

namespace pinora {

CoalescingWriter::CoalescingWriter(DataFolderStore& store, int delayMs, QObject* parent)
    : QObject(parent), m_store(store), m_delayMs(delayMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CoalescingWriter::writePending);
    connect(&m_store, &DataFolderStore::flushRequested, this, &CoalescingWriter::writePending,
            Qt::DirectConnection);
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                writePending();
        });
}

CoalescingWriter::~CoalescingWriter()
{
    writePending();
}

CoalescingWriter::Item CoalescingWriter::getItem(const QString& key) const
{
    Item item;
    if (auto it = m_pending.find(key); it != m_pending.end()) {
        item.pending = it->second;
        return item;
    }
    if (auto text = m_store.getItem(key))
        item.parsed = json::parse(*text);
    return item;
}

std::shared_ptr<const PendingDocument> CoalescingWriter::pendingItem(const QString& key) const
{
    const auto it = m_pending.find(key);
    return it == m_pending.end() ? nullptr : it->second;
}

void CoalescingWriter::setItem(const QString& key, std::shared_ptr<const PendingDocument> document)
{
    m_pending[key] = std::move(document);
    if (!m_timer.isActive())
        m_timer.start(m_delayMs);
}

void CoalescingWriter::removeItem(const QString& key)
{
    m_pending.erase(key);
    if (m_pending.empty())
        m_timer.stop();
    m_store.removeItem(key);
}

void CoalescingWriter::writePending()
{
    m_timer.stop();
    auto pending = std::move(m_pending);
    m_pending.clear();
    // Serialising happens on the key's writer thread; a failure there is reported as
    // "could not persist state" and leaves the file with its last good text.
    for (auto& [key, doc] : pending)
        m_store.setDocument(key, std::move(doc));
}

} // namespace pinora

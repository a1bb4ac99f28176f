#include "document/undo_history.h"

#include "document/snapshot.h"

namespace pinora {

UndoHistory::UndoHistory(QObject* parent) : QObject(parent) {}

void UndoHistory::record(const Snapshot& before, const Snapshot& after)
{
    if (m_gesture || snapshotsEqual(before, after))
        return;
    push(before);
}

void UndoHistory::push(const Snapshot& snapshot)
{
    m_past.push_back(snapshot);
    quint64 thrown = m_future.size();
    m_future.clear();
    while (m_past.size() > kLimit) {
        m_past.pop_front();
        ++thrown;
    }
    m_dropped += thrown;
    Q_EMIT changed();
}

void UndoHistory::beginGesture(const Snapshot& current)
{
    if (m_gesture)
        endGesture(current);
    m_gesture = current;
}

void UndoHistory::endGesture(const Snapshot& current)
{
    if (!m_gesture)
        return;
    const Snapshot start = std::move(*m_gesture);
    m_gesture.reset();
    if (!snapshotsEqual(start, current))
        push(start);
}

std::optional<Snapshot> UndoHistory::undo(const Snapshot& current)
{
    if (m_past.empty())
        return std::nullopt;
    m_gesture.reset();
    Snapshot target = std::move(m_past.back());
    m_past.pop_back();
    m_future.push_back(current);
    Q_EMIT changed();
    return target;
}

std::optional<Snapshot> UndoHistory::redo(const Snapshot& current)
{
    if (m_future.empty())
        return std::nullopt;
    m_gesture.reset();
    Snapshot target = std::move(m_future.back());
    m_future.pop_back();
    m_past.push_back(current);
    Q_EMIT changed();
    return target;
}

void UndoHistory::clear()
{
    m_gesture.reset();
    if (m_past.empty() && m_future.empty())
        return;
    m_dropped += m_past.size() + m_future.size();
    m_past.clear();
    m_future.clear();
    Q_EMIT changed();
}

std::vector<Snapshot> UndoHistory::allSnapshots() const
{
    std::vector<Snapshot> out(m_past.begin(), m_past.end());
    out.insert(out.end(), m_future.begin(), m_future.end());
    if (m_gesture)
        out.push_back(*m_gesture);
    return out;
}

} // namespace pinora

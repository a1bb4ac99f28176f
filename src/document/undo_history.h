#pragma once

#include "document/state.h"

#include <QObject>

#include <deque>
#include <optional>
#include <vector>

namespace pinora {

// Undo and redo over whole document snapshots. A snapshot is two map versions, so a step costs
// only the records that changed. Observable: views enable Undo and Redo from it and the asset
// sweep asks it which assets are still reachable.
class UndoHistory : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kLimit = 100;

    explicit UndoHistory(QObject* parent = nullptr);

    const std::deque<Snapshot>& past() const { return m_past; }
    const std::vector<Snapshot>& future() const { return m_future; }
    // Snapshots thrown away so far (cut at the limit, discarded redo steps, clears); only grows.
    quint64 dropped() const { return m_dropped; }
    bool canUndo() const { return !m_past.empty(); }
    bool canRedo() const { return !m_future.empty(); }
    bool gestureOpen() const { return m_gesture.has_value(); }

    // Called around every recorded action: pushes before unless a gesture is open or nothing
    // the user could undo changed.
    void record(const Snapshot& before, const Snapshot& after);
    void push(const Snapshot& snapshot);

    // One gesture (a drag, a resize) becomes one step: the state at its start is pushed when it
    // ends, unless it ends where it began.
    void beginGesture(const Snapshot& current);
    void endGesture(const Snapshot& current);

    // The snapshot to restore, or none when there is nothing to undo / redo. Undo and redo
    // abandon an open gesture.
    std::optional<Snapshot> undo(const Snapshot& current);
    std::optional<Snapshot> redo(const Snapshot& current);

    void clear();

    // past, then future, then the open gesture's start.
    std::vector<Snapshot> allSnapshots() const;

Q_SIGNALS:
    // past, future or dropped changed.
    void changed();

private:
    std::deque<Snapshot> m_past;
    std::vector<Snapshot> m_future;
    quint64 m_dropped = 0;
    std::optional<Snapshot> m_gesture;
};

} // namespace pinora

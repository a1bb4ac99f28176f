#pragma once

#include "canvas/selection/selection_rules.h"
#include "canvas/selection/snapping.h"
#include "document/records.h"

#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pinora {

class BoardStore;
class CanvasView;
class SnapGuideStore;

// The widget property that marks a drop-board target outside the canvas (the header's
// breadcrumb entries and Back button carry the id of the board they stand for).
inline constexpr const char* kDropBoardIdProperty = "dropBoardId";

// The board of the drop-board marker under a global point: the widget there or an ancestor
// carrying kDropBoardIdProperty.
std::optional<QString> dropBoardMarkerAt(const QPoint& global);

// One drag of cards on the canvas of the shown board, from press to release: one undo step.
// Every step moves the cards by the pointer's distance from the press in canvas units, snaps
// them (unless Cmd or Ctrl is held) and tracks the board tile, column or breadcrumb under the
// pointer; the release moves the cards there, or records their final position.
class CardDrag {
public:
    CardDrag(BoardStore& store, CanvasView& canvas, SnapGuideStore& guides);

    bool active() const { return m_active; }
    bool snappingOff() const { return m_off; }
    const QStringList& ids() const { return m_ids; }
    // Where the pointer was at the last step, in view coordinates.
    QPointF lastViewPoint() const { return m_lastView; }

    // With Alt the cards are copied first: the copies stay, the originals move.
    void start(const QStringList& ids, const QPointF& pressViewPoint, Qt::KeyboardModifiers modifiers);
    void move(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers);
    // Cmd or Ctrl pressed or released during the drag.
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    void stop(const QPointF& viewPoint);

    // The column rows above the pointer for an expanded column card (column views answer it).
    void setRowsAbove(std::function<int(const Node& column, const QPointF& viewPoint)> rows)
    {
        m_rowsAbove = std::move(rows);
    }
    // The drop-board marker under a global point; by default the widget there or an ancestor
    // carrying kDropBoardIdProperty.
    void setMarkerResolver(std::function<std::optional<QString>(const QPoint& global)> resolver)
    {
        m_marker = std::move(resolver);
    }

    // Told when a drag starts (the card menu closes then).
    void setStartListener(std::function<void()> listener) { m_onStart = std::move(listener); }

    // The drop target at a point of the canvas view, as the hit test sees it.
    std::optional<DropTarget> targetAt(const QPointF& viewPoint) const;
    // The column (with its insertion index) under a point for a new card of a kind dragged from
    // the palette or the picker; none over anything else.
    std::optional<DropTarget> columnTargetAt(const QPointF& viewPoint, std::optional<NodeType> kind) const;

private:
    static bool commandHeld(Qt::KeyboardModifiers modifiers);
    void step(const QPointF& viewPoint);

    BoardStore& m_store;
    CanvasView& m_canvas;
    SnapGuideStore& m_guides;
    bool m_active = false;
    bool m_off = false;
    QString m_boardId;
    QStringList m_ids;
    std::vector<NodeType> m_kinds;
    QHash<QString, Point> m_startPositions;
    QHash<QString, Point> m_lastPositions;
    QPointF m_pressCanvas;
    QPointF m_lastView;
    std::vector<NodeChange> m_changes;   // reused every step
    std::vector<SnapGuide> m_stepGuides; // reused every step
    std::function<int(const Node&, const QPointF&)> m_rowsAbove;
    std::function<std::optional<QString>(const QPoint&)> m_marker;
    std::function<void()> m_onStart;
};

} // namespace pinora

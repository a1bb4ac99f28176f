#include "cards/drawing/drawing_mode.h"

#include "document/board_store.h"
#include "document/selectors.h"

#include <algorithm>
#include <cmath>

namespace pinora {

DrawingMode::DrawingMode(BoardStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &BoardStore::stateChanged, this, &DrawingMode::boardStateChanged);
}

void DrawingMode::boardStateChanged(const State& state, const State& previous)
{
    // The sketch belongs to the board it was drawn on.
    if (m_active && state.currentBoardId != previous.currentBoardId)
        cancel();
}

void DrawingMode::reset()
{
    m_strokes.clear();
    m_current.reset();
    m_erasing.clear();
    m_past.clear();
    m_future.clear();
    m_editing.reset();
}

void DrawingMode::setActive(bool active)
{
    const bool changed = active != m_active;
    m_active = active;
    Q_EMIT strokesChanged();
    Q_EMIT currentChanged();
    if (changed)
        Q_EMIT activeChanged(active);
}

void DrawingMode::start()
{
    const QString board = m_store.state().currentBoardId;
    m_store.selectNodes(board, {});
    reset();
    if (m_tool != DrawingTool::pen) {
        m_tool = DrawingTool::pen;
        Q_EMIT penChanged();
    }
    setActive(true);
}

void DrawingMode::edit(const QString& boardId, const QString& nodeId)
{
    const auto found = findNode(m_store.state(), boardId, nodeId);
    if (!found || found->node->type != NodeType::drawing)
        return;
    const NodePtr node = found->node;
    m_store.selectNodes(m_store.state().currentBoardId, {});
    reset();
    m_editing = DrawingTarget{boardId, nodeId};
    m_strokes = sketchFromDrawing(*node);
    if (m_tool != DrawingTool::pen) {
        m_tool = DrawingTool::pen;
        Q_EMIT penChanged();
    }
    setActive(true);
}

void DrawingMode::setTool(DrawingTool tool)
{
    if (tool == m_tool)
        return;
    m_tool = tool;
    Q_EMIT penChanged();
}

void DrawingMode::setColor(const QString& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT penChanged();
}

void DrawingMode::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    Q_EMIT penChanged();
}

void DrawingMode::beginStroke(QPointF p)
{
    if (!m_active)
        return;
    Stroke stroke;
    stroke.color = m_color;
    stroke.width = m_width;
    stroke.points = {roundTenth(p.x()), roundTenth(p.y())};
    m_current = std::move(stroke);
    Q_EMIT currentChanged();
}

void DrawingMode::extendStroke(QPointF p, double minGap)
{
    if (!m_current)
        return;
    std::vector<double>& points = m_current->points;
    // Compared as stored, so that no two recorded points end up closer than the gap.
    const double x = roundTenth(p.x()), y = roundTenth(p.y());
    const size_t n = points.size();
    if (n >= 2 && std::hypot(x - points[n - 2], y - points[n - 1]) < minGap)
        return;
    points.push_back(x);
    points.push_back(y);
    Q_EMIT currentChanged();
}

void DrawingMode::finishStroke()
{
    if (!m_current)
        return;
    Stroke stroke = std::move(*m_current);
    m_current.reset();
    commitStroke(std::move(stroke));
}

void DrawingMode::replaceStrokes(SketchStrokes next)
{
    m_past.push_back(std::move(m_strokes));
    m_future.clear();
    m_strokes = std::move(next);
}

void DrawingMode::commitStroke(Stroke stroke)
{
    if (!m_active)
        return;
    SketchStrokes next = m_strokes;
    next.push_back(std::make_shared<const Stroke>(std::move(stroke)));
    m_current.reset();
    replaceStrokes(std::move(next));
    Q_EMIT strokesChanged();
    Q_EMIT currentChanged();
}

void DrawingMode::markNear(QPointF p, double extraReach)
{
    if (!m_active)
        return;
    bool marked = false;
    for (size_t i = 0; i < m_strokes.size(); ++i) {
        if (std::find(m_erasing.begin(), m_erasing.end(), int(i)) != m_erasing.end())
            continue;
        const Stroke& s = *m_strokes[i];
        if (distanceToStroke(s.points, p) <= s.width / 2 + extraReach) {
            m_erasing.push_back(int(i));
            marked = true;
        }
    }
    if (marked)
        Q_EMIT currentChanged();
}

void DrawingMode::eraseStrokes(std::vector<int> indices)
{
    if (indices.empty()) {
        if (!m_erasing.empty()) {
            m_erasing.clear();
            Q_EMIT currentChanged();
        }
        return;
    }
    std::vector<bool> gone(m_strokes.size(), false);
    for (int i : indices)
        if (i >= 0 && size_t(i) < gone.size())
            gone[size_t(i)] = true;
    SketchStrokes next;
    next.reserve(m_strokes.size());
    for (size_t i = 0; i < m_strokes.size(); ++i)
        if (!gone[i])
            next.push_back(m_strokes[i]);
    m_erasing.clear();
    replaceStrokes(std::move(next));
    Q_EMIT strokesChanged();
    Q_EMIT currentChanged();
}

void DrawingMode::undo()
{
    if (m_past.empty())
        return;
    m_future.push_back(std::move(m_strokes));
    m_strokes = std::move(m_past.back());
    m_past.pop_back();
    Q_EMIT strokesChanged();
}

void DrawingMode::redo()
{
    if (m_future.empty())
        return;
    m_past.push_back(std::move(m_strokes));
    m_strokes = std::move(m_future.back());
    m_future.pop_back();
    Q_EMIT strokesChanged();
}

void DrawingMode::cancel()
{
    if (!m_active)
        return;
    reset();
    setActive(false);
}

void DrawingMode::save()
{
    if (!m_active)
        return;
    const SketchStrokes strokes = std::move(m_strokes);
    std::optional<DrawingTarget> editing = m_editing;
    // The card being edited may have gone meanwhile (the board's own undo is still at hand):
    // the strokes then make a new card rather than vanish.
    if (editing && !findNode(m_store.state(), editing->boardId, editing->nodeId))
        editing.reset();
    reset();
    setActive(false);

    const auto card = drawingFromSketch(strokes);
    if (!card) {
        // Every stroke erased from a card being edited: the card goes.
        if (editing)
            m_store.replaceDrawing(editing->boardId, editing->nodeId, {}, DrawingData{});
        return;
    }
    if (editing) {
        m_store.replaceDrawing(editing->boardId, editing->nodeId, card->box, card->data);
        m_store.selectNodes(editing->boardId, {editing->nodeId});
        return;
    }
    const Rect& box = card->box;
    AddNodeOptions options;
    options.width = box.width;
    options.height = box.height;
    options.focus = false;
    DataPatch data;
    data.strokes = card->data.strokes;
    data.naturalWidth = card->data.naturalWidth;
    data.naturalHeight = card->data.naturalHeight;
    options.data = std::move(data);
    // addNode centres the card on the point with its top 16 units above it: the card lands at
    // exactly (x0, y0).
    m_store.addNode(m_store.state().currentBoardId, NodeType::drawing, {box.x + box.width / 2, box.y + 16},
                    options);
}

} // namespace pinora

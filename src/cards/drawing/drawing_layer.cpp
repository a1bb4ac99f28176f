#include "cards/drawing/drawing_layer.h"

#include "cards/drawing/drawing_mode.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace pinora {

namespace {
// The layer spans the whole plane; painting is culled to the exposed rectangle.
constexpr double kReach = 5e5;

QRectF widened(const QRectF& r, double width)
{
    const double m = width / 2 + 2;
    return r.adjusted(-m, -m, m, m);
}
} // namespace

DrawingLayer::DrawingLayer(DrawingMode& mode, QGraphicsItem* parent) : QGraphicsObject(parent), m_mode(mode)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemUsesExtendedStyleOption);
    setVisible(mode.active());
    connect(&mode, &DrawingMode::activeChanged, this, [this](bool active) {
        setVisible(active);
        if (!active)
            m_cache.clear();
    });
    connect(&mode, &DrawingMode::strokesChanged, this, &DrawingLayer::strokesChanged);
    connect(&mode, &DrawingMode::currentChanged, this, &DrawingLayer::currentChanged);
}

QRectF DrawingLayer::boundingRect() const
{
    return QRectF(-kReach, -kReach, 2 * kReach, 2 * kReach);
}

const DrawingLayer::Cached& DrawingLayer::cached(const StrokePtr& stroke)
{
    auto it = m_cache.find(stroke.get());
    if (it == m_cache.end()) {
        Cached c{stroke, strokePath(stroke->points), {}};
        c.bounds = widened(pointBounds(stroke->points).value_or(QRectF()), stroke->width);
        it = m_cache.emplace(stroke.get(), std::move(c)).first;
    }
    return it->second;
}

void DrawingLayer::strokesChanged()
{
    // Forget the paths of strokes no longer in the sketch (their undo steps rebuild them).
    std::unordered_map<const Stroke*, Cached> kept;
    for (const StrokePtr& s : m_mode.strokes())
        if (auto it = m_cache.find(s.get()); it != m_cache.end())
            kept.emplace(s.get(), std::move(it->second));
    m_cache = std::move(kept);
    update();
}

QRectF DrawingLayer::tailRect(const Stroke& stroke)
{
    // A new point changes the last curve and the straight end: the last three points.
    const auto& pts = stroke.points;
    const size_t from = pts.size() >= 6 ? pts.size() - 6 : 0;
    const auto box = pointBounds(std::vector<double>(pts.begin() + long(from), pts.end()));
    return widened(box.value_or(QRectF()), stroke.width);
}

void DrawingLayer::settlePieces(const Stroke& stroke)
{
    // A curve through point i ends halfway to point i + 1, so once that point is recorded the
    // curve never changes: whole runs of such curves are kept as finished pieces.
    const size_t n = stroke.points.size() / 2;
    while (n >= 3 && 1 + (m_pieces.size() + 1) * kPieceCurves <= n - 1) {
        const size_t first = 1 + m_pieces.size() * kPieceCurves;
        QPainterPath path = strokePathPart(stroke.points, first, first + kPieceCurves, false);
        const QRectF bounds = widened(path.boundingRect(), stroke.width);
        m_pieces.push_back({std::move(path), bounds});
    }
}

QPainterPath DrawingLayer::currentTail(const Stroke& stroke) const
{
    const size_t n = stroke.points.size() / 2;
    if (n < 3)
        return strokePath(stroke.points);
    return strokePathPart(stroke.points, 1 + m_pieces.size() * kPieceCurves, n - 1, true);
}

void DrawingLayer::currentChanged()
{
    const auto& current = m_mode.current();
    if (current) {
        if (current->points.size() < m_drawnPoints) {
            m_pieces.clear();
            update();
        } else {
            update(tailRect(*current));
        }
        m_drawnPoints = current->points.size();
        settlePieces(*current);
    } else {
        m_drawnPoints = 0;
        m_pieces.clear();
    }
    // Strokes that became marked (or unmarked) repaint at their new opacity.
    const std::vector<int>& marks = m_mode.erasing();
    if (marks != m_drawnMarks) {
        const SketchStrokes& strokes = m_mode.strokes();
        std::vector<int> changed;
        for (int i : marks)
            if (std::find(m_drawnMarks.begin(), m_drawnMarks.end(), i) == m_drawnMarks.end())
                changed.push_back(i);
        for (int i : m_drawnMarks)
            if (std::find(marks.begin(), marks.end(), i) == marks.end())
                changed.push_back(i);
        for (int i : changed)
            if (i >= 0 && size_t(i) < strokes.size())
                update(cached(strokes[size_t(i)]).bounds);
        m_drawnMarks = marks;
    }
}

void DrawingLayer::paint(QPainter* p, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF exposed = option->exposedRect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    const SketchStrokes& strokes = m_mode.strokes();
    const std::vector<int>& marks = m_mode.erasing();
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Cached& c = cached(strokes[i]);
        if (!c.bounds.intersects(exposed))
            continue;
        const bool marked = std::find(marks.begin(), marks.end(), int(i)) != marks.end();
        p->setOpacity(marked ? kMarkedOpacity : 1);
        p->setPen(strokePen(*strokes[i]));
        p->drawPath(c.path);
    }
    if (const auto& current = m_mode.current()) {
        p->setOpacity(1);
        p->setPen(strokePen(*current));
        for (const Piece& piece : m_pieces)
            if (piece.bounds.intersects(exposed))
                p->drawPath(piece.path);
        p->drawPath(currentTail(*current));
    }
    p->restore();
}

} // namespace pinora

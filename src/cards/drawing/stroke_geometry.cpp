#include "cards/drawing/stroke_geometry.h"

#include "document/node_types.h"
#include "support/numbers.h"

#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pinora {

namespace {
// Room around the strokes of a saved drawing, beyond half the widest stroke.
constexpr double kSaveMargin = 4;

double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}
} // namespace

double roundTenth(double value)
{
    return roundHalfUp(value * 10) / 10;
}

QPainterPath strokePath(const std::vector<double>& points)
{
    QPainterPath path;
    const size_t n = points.size() / 2;
    if (n == 0)
        return path;
    auto at = [&](size_t i) { return QPointF(points[2 * i], points[2 * i + 1]); };
    if (n >= 3)
        return strokePathPart(points, 1, n - 1, true);
    path.moveTo(at(0));
    // A path ignores a segment back to where it stands; a tiny one keeps the round cap.
    path.lineTo(n == 1 ? at(0) + QPointF(1e-3, 0) : at(1));
    return path;
}

QPainterPath strokePathPart(const std::vector<double>& points, size_t first, size_t last, bool withEnd)
{
    QPainterPath path;
    const size_t n = points.size() / 2;
    if (n < 3 || first < 1 || last > n - 1 || first > last)
        return path;
    auto at = [&](size_t i) { return QPointF(points[2 * i], points[2 * i + 1]); };
    path.moveTo(first == 1 ? at(0) : (at(first - 1) + at(first)) / 2);
    for (size_t i = first; i < last; ++i) {
        const QPointF c = at(i);
        path.quadTo(c, (c + at(i + 1)) / 2);
    }
    if (withEnd)
        path.lineTo(at(n - 1));
    return path;
}

QPen strokePen(const Stroke& stroke, double widthScale)
{
    QPen pen(QColor(stroke.color), stroke.width * widthScale);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

double distanceToStroke(const std::vector<double>& points, QPointF p, double sx, double sy)
{
    const size_t n = points.size() / 2;
    if (n == 0)
        return std::numeric_limits<double>::infinity();
    auto at = [&](size_t i) { return QPointF(points[2 * i] * sx, points[2 * i + 1] * sy); };
    if (n == 1) {
        const QPointF d = p - at(0);
        return std::hypot(d.x(), d.y());
    }
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < n; ++i)
        best = std::min(best, segmentDistance(p, at(i), at(i + 1)));
    return best;
}

std::optional<QRectF> pointBounds(const std::vector<double>& points)
{
    if (points.size() < 2)
        return std::nullopt;
    double left = points[0], right = points[0], top = points[1], bottom = points[1];
    for (size_t i = 2; i + 1 < points.size(); i += 2) {
        left = std::min(left, points[i]);
        right = std::max(right, points[i]);
        top = std::min(top, points[i + 1]);
        bottom = std::max(bottom, points[i + 1]);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::optional<DrawingCard> drawingFromSketch(const SketchStrokes& strokes)
{
    std::optional<QRectF> bounds;
    double widest = 0;
    for (const StrokePtr& s : strokes) {
        const auto b = pointBounds(s->points);
        if (!b)
            continue;
        widest = std::max(widest, s->width);
        bounds = bounds ? bounds->united(*b) : *b;
    }
    if (!bounds)
        return std::nullopt;
    const double margin = widest / 2 + kSaveMargin;
    const QRectF grown = bounds->adjusted(-margin, -margin, margin, margin);
    const double x0 = std::floor(grown.left()), y0 = std::floor(grown.top());
    const double w = std::ceil(grown.right()) - x0, h = std::ceil(grown.bottom()) - y0;
    DrawingCard card;
    card.box = {x0, y0, w, h};
    card.data.naturalWidth = w;
    card.data.naturalHeight = h;
    card.data.strokes.reserve(strokes.size());
    for (const StrokePtr& s : strokes) {
        Stroke moved;
        moved.color = s->color;
        moved.width = roundTenth(s->width);
        moved.points.reserve(s->points.size());
        for (size_t i = 0; i + 1 < s->points.size(); i += 2) {
            moved.points.push_back(roundTenth(s->points[i] - x0));
            moved.points.push_back(roundTenth(s->points[i + 1] - y0));
        }
        card.data.strokes.push_back(std::move(moved));
    }
    return card;
}

SketchStrokes sketchFromDrawing(const Node& node)
{
    SketchStrokes out;
    const auto* d = node.dataAs<DrawingData>();
    if (!d)
        return out;
    const double width = node.width.value_or(defaultSize(NodeType::drawing).width);
    const double s = d->naturalWidth != 0 ? width / d->naturalWidth : 1;
    out.reserve(d->strokes.size());
    for (const Stroke& stroke : d->strokes) {
        auto copy = std::make_shared<Stroke>();
        copy->color = stroke.color;
        copy->width = roundTenth(stroke.width * s);
        copy->points.reserve(stroke.points.size());
        for (size_t i = 0; i + 1 < stroke.points.size(); i += 2) {
            copy->points.push_back(roundTenth(stroke.points[i] * s + node.position.x));
            copy->points.push_back(roundTenth(stroke.points[i + 1] * s + node.position.y));
        }
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<Stroke> recoloredStrokes(const std::vector<Stroke>& strokes, const QString& color)
{
    std::vector<Stroke> out = strokes;
    for (Stroke& s : out)
        s.color = color;
    return out;
}

} // namespace pinora

#include "cards/shape/frame_outline.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pinora {

namespace {

double oneDecimal(double v)
{
    return std::floor(v * 10 + 0.5) / 10;
}

QPointF oneDecimal(const QPointF& p)
{
    return {oneDecimal(p.x()), oneDecimal(p.y())};
}

// One side from p to q, drawing from the shared generator in a fixed order.
QPainterPath roughSide(const QPointF& p, const QPointF& q, Mulberry32& random)
{
    const auto jitter = [&random](double k) { return (random.next() * 2 - 1) * k; };
    double length = QLineF(p, q).length();
    if (length == 0)
        length = 1;
    const QPointF d = (q - p) / length;
    const QPointF n(-d.y(), d.x());
    const double u = 1.5 + random.next() * 3.5;
    const double v = 1.5 + random.next() * 3.5;
    const double sx = n.x() * jitter(1);
    const double sy = n.y() * jitter(1);
    const QPointF start = p - d * u + QPointF(sx, sy);
    const double ex = n.x() * jitter(1);
    const double ey = n.y() * jitter(1);
    const QPointF end = q + d * v + QPointF(ex, ey);
    const double bow = jitter(std::min(5.0, length * 0.015));
    const int segments = std::max(2, int(std::floor(length / 90 + 0.5)));
    const auto at = [&](double t, double offset) {
        return start + (end - start) * t + n * (bow * std::sin(std::numbers::pi * t) + offset);
    };
    QPainterPath path(oneDecimal(start));
    for (int i = 1; i <= segments; ++i) {
        const QPointF control = at((i - 0.5) / segments, jitter(1.92));
        const QPointF to = i == segments ? end : at(double(i) / segments, jitter(1.2));
        path.quadTo(oneDecimal(control), oneDecimal(to));
    }
    return path;
}

} // namespace

std::uint32_t frameSeed(const QString& id)
{
    std::uint32_t hash = 2166136261u;
    for (const QChar c : id) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

double Mulberry32::next()
{
    m_state += 0x6D2B79F5u;
    std::uint32_t t = (m_state ^ (m_state >> 15)) * (1u | m_state);
    t = (t + (t ^ (t >> 7)) * (61u | t)) ^ t;
    return double(t ^ (t >> 14)) / 4294967296.0;
}

std::array<QPainterPath, 4> frameOutline(const QString& id, double w, double h)
{
    Mulberry32 random(frameSeed(id));
    const QPointF a(0, 0), b(w, 0), c(w, h), d(0, h);
    std::array<QPainterPath, 4> sides;
    sides[0] = roughSide(a, b, random);
    sides[1] = roughSide(b, c, random);
    sides[2] = roughSide(c, d, random);
    sides[3] = roughSide(d, a, random);
    return sides;
}

} // namespace pinora

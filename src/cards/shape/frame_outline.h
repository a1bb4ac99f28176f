#pragma once

#include <QPainterPath>
#include <QString>

#include <array>
#include <cstdint>

// The hand-drawn look of a frame card: four rough strokes, one per side, that overshoot the
// corners a little and bow gently. The wobble is seeded by the card id, so a frame looks the
// same every time it is drawn, on every run.
namespace pinora {

// 32-bit FNV-1a over the UTF-16 code units of the text; 0 becomes 1.
std::uint32_t frameSeed(const QString& id);

// The mulberry32 generator: numbers in [0, 1).
class Mulberry32 {
public:
    explicit Mulberry32(std::uint32_t seed) : m_state(seed) {}
    double next();

private:
    std::uint32_t m_state;
};

// The four side strokes of a w x h frame (top, right, bottom, left), in box coordinates; they
// reach up to about 6.5 units outside the box. Coordinates are rounded to one decimal.
std::array<QPainterPath, 4> frameOutline(const QString& id, double w, double h);

} // namespace pinora

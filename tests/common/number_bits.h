#pragma once

#include "document/state.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace pinora::test {

// Every number of the cards and viewports bit for bit, so -0 and 0 differ: two reads of one
// document agree on their numbers when these agree.
inline std::vector<uint64_t> numberBits(const State& s)
{
    std::vector<uint64_t> bits;
    auto add = [&](double v) { bits.push_back(std::bit_cast<uint64_t>(v)); };
    s.nodesByBoard.forEach([&](const QString&, const NodeList& list) {
        for (const NodePtr& n : list) {
            add(n->position.x), add(n->position.y), add(n->width.value_or(-1)), add(n->height.value_or(-1));
            if (const auto* d = n->dataAs<DrawingData>())
                for (const Stroke& stroke : d->strokes)
                    for (double p : stroke.points)
                        add(p);
        }
    });
    s.viewportByBoard.forEach([&](const QString&, const Viewport& v) { add(v.x), add(v.y), add(v.zoom); });
    return bits;
}

} // namespace pinora::test

#include "canvas/selection/snapping.h"

#include "document/card_geometry.h"
#include "document/node_types.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pinora {

namespace {

struct Box {
    double left, top, right, bottom;
};

Box boxOf(const Rect& r)
{
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// Start, centre and end of a box along one axis.
struct Anchors {
    double v[3];
};
Anchors xAnchors(const Box& b)
{
    return {{b.left, (b.left + b.right) / 2, b.right}};
}
Anchors yAnchors(const Box& b)
{
    return {{b.top, (b.top + b.bottom) / 2, b.bottom}};
}

struct Best {
    double d = 0;
    double at = 0; // the candidate's anchor
    Box candidate{};
    bool found = false;
};

void consider(const Anchors& moving, const Anchors& candidate, const Box& box, double threshold, Best& best)
{
    for (double m : moving.v)
        for (double c : candidate.v) {
            const double d = c - m;
            if (std::abs(d) <= threshold && (!best.found || std::abs(d) < std::abs(best.d)))
                best = {d, c, box, true};
        }
}

} // namespace

void snapChanges(const NodeList& cards, std::vector<NodeChange>& changes, double zoom,
                 std::vector<SnapGuide>& guides)
{
    guides.clear();
    const double threshold = kSnapThreshold / zoom;
    size_t moves = 0;
    for (const NodeChange& c : changes)
        if (c.kind == NodeChange::Kind::position && c.position)
            ++moves;
    if (moves == 0)
        return;

    // Moving cards are looked up by id; a set only pays off for larger groups.
    QSet<QString> moving;
    if (moves > 8)
        for (const NodeChange& c : changes)
            if (c.kind == NodeChange::Kind::position && c.position)
                moving.insert(c.id);
    auto changeFor = [&](const QString& id) -> const NodeChange* {
        if (moves > 8 && !moving.contains(id))
            return nullptr;
        for (const NodeChange& c : changes)
            if (c.kind == NodeChange::Kind::position && c.position && c.id == id)
                return &c;
        return nullptr;
    };

    std::optional<Box> movingBox;
    cards.forEachChunk([&](const void*, std::span<const NodePtr> chunk) {
        for (const NodePtr& n : chunk) {
            if (const NodeChange* c = changeFor(n->id)) {
                Rect r = cardBox(*n);
                r.x = c->position->x;
                r.y = c->position->y;
                const Box b = boxOf(r);
                movingBox =
                    movingBox
                        ? Box{std::min(movingBox->left, b.left), std::min(movingBox->top, b.top),
                              std::max(movingBox->right, b.right), std::max(movingBox->bottom, b.bottom)}
                        : b;
            }
        }
    });
    if (!movingBox)
        return;
    const Anchors mx = xAnchors(*movingBox), my = yAnchors(*movingBox);
    Best bestX, bestY;
    cards.forEachChunk([&](const void*, std::span<const NodePtr> chunk) {
        for (const NodePtr& n : chunk) {
            if (!typeTraits(n->type).snapTarget || changeFor(n->id))
                continue;
            const Box b = boxOf(cardBox(*n));
            consider(mx, xAnchors(b), b, threshold, bestX);
            consider(my, yAnchors(b), b, threshold, bestY);
        }
    });
    const double dx = bestX.found ? bestX.d : 0, dy = bestY.found ? bestY.d : 0;
    if (dx == 0 && dy == 0)
        return;
    if (bestX.found)
        guides.push_back({SnapGuide::Axis::x, bestX.at, std::min(movingBox->top + dy, bestX.candidate.top),
                          std::max(movingBox->bottom + dy, bestX.candidate.bottom)});
    if (bestY.found)
        guides.push_back({SnapGuide::Axis::y, bestY.at, std::min(movingBox->left + dx, bestY.candidate.left),
                          std::max(movingBox->right + dx, bestY.candidate.right)});
    for (NodeChange& c : changes)
        if (c.kind == NodeChange::Kind::position && c.position)
            c.position = Point{c.position->x + dx, c.position->y + dy};
}

} // namespace pinora

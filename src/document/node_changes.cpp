#include "document/node_changes.h"

#include "document/card_geometry.h"
#include "document/id_set.h"
#include "document/node_types.h"
#include "document/state_edit.h"

#include "support/numbers.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace pinora {

namespace {

constexpr size_t kMissing = size_t(-1);

bool isUserEdit(const NodeChange& c)
{
    return c.kind == NodeChange::Kind::position ||
           (c.kind == NodeChange::Kind::dimensions && c.setAttributes.has_value());
}

// Working copies of the cards being changed, by list index; copied on first write.
class Edits {
public:
    explicit Edits(const NodeList& list) : m_list(list) {}

    Node& at(size_t index)
    {
        auto it = m_copies.find(index);
        if (it == m_copies.end())
            it = m_copies.emplace(index, std::make_shared<Node>(*m_list[index])).first;
        return *it->second;
    }
    const Node& peek(size_t index) const
    {
        auto it = m_copies.find(index);
        return it == m_copies.end() ? *m_list[index] : *it->second;
    }

    // The list with the copies that really differ from their originals.
    NodeList commit() const
    {
        std::vector<std::pair<size_t, NodePtr>> updates;
        for (const auto& [index, copy] : m_copies)
            if (differs(*m_list[index], *copy))
                updates.emplace_back(index, copy);
        return m_list.setMany(updates);
    }

private:
    static bool differs(const Node& a, const Node& b)
    {
        return a.position != b.position || a.width != b.width || a.height != b.height ||
               a.updatedAt != b.updatedAt || a.selected != b.selected || a.dragging != b.dragging ||
               a.measured != b.measured || a.resizing != b.resizing;
    }

    NodeList m_list;
    std::map<size_t, std::shared_ptr<Node>> m_copies;
};

void followLeader(const NodeList& list, Edits& edits, size_t leaderIndex, const GroupResize& resize,
                  SetAttributes attributes, QSet<size_t>& touched)
{
    const auto leaderStart = resize.starts.find(resize.leaderId);
    if (leaderIndex == kMissing || leaderStart == resize.starts.end())
        return;
    const Node& leader = edits.peek(leaderIndex);
    const Rect& ls = leaderStart->box;
    const Size now = cardSize(leader, 0);
    const double dw = attributes == SetAttributes::height ? 0 : now.width - ls.width;
    const double dh = attributes == SetAttributes::width ? 0 : now.height - ls.height;
    const bool fromRight = leader.position.x != ls.x; // anchored at the right edge
    const bool fromBottom = leader.position.y != ls.y;

    for (size_t i = 0; i < list.size(); ++i) {
        const Node& card = edits.peek(i);
        if (i == leaderIndex || !card.selected)
            continue;
        const auto start = resize.starts.find(card.id);
        const TypeTraits& traits = typeTraits(card.type);
        if (start == resize.starts.end() || (!traits.resizableWidth && !traits.resizableHeight))
            continue;
        const Rect& box = start->box;
        const Size minimum = minGroupSize(card);
        std::optional<double> width = start->hadWidth ? std::optional<double>(box.width) : std::nullopt;
        std::optional<double> height = start->hadHeight ? std::optional<double>(box.height) : std::nullopt;
        double boxWidth = box.width, boxHeight = box.height;
        if (traits.scalesProportionally) {
            // Pictures keep their proportions and follow the leader's own ratio.
            double factor = 1;
            if (dw != 0 && ls.width > 0)
                factor = (ls.width + dw) / ls.width;
            else if (dw == 0 && ls.height > 0)
                factor = (ls.height + dh) / ls.height;
            if (box.width > 0)
                factor = std::max(factor, minimum.width / box.width);
            if (box.height > 0)
                factor = std::max(factor, minimum.height / box.height);
            boxWidth = roundHalfUp(box.width * factor);
            boxHeight = roundHalfUp(box.height * factor);
            width = boxWidth;
            height = boxHeight;
        } else {
            if (traits.resizableWidth && dw != 0) {
                boxWidth = std::max(minimum.width, box.width + dw);
                width = boxWidth;
            }
            if (traits.resizableHeight && dh != 0) {
                boxHeight = std::max(minimum.height, box.height + dh);
                height = boxHeight;
            }
        }
        const Point position{fromRight ? box.x + box.width - boxWidth : box.x,
                             fromBottom ? box.y + box.height - boxHeight : box.y};
        if (card.width == width && card.height == height && card.position == position)
            continue;
        Node& edit = edits.at(i);
        edit.width = width;
        edit.height = height;
        edit.position = position;
        touched.insert(i);
    }
}

} // namespace

NodeChangesResult applyNodeChanges(const State& s, const ActionContext& ctx, const QString& boardId,
                                   const std::vector<NodeChange>& changes, GroupResize& resize)
{
    NodeChangesResult out{s, false};
    if (!s.nodesByBoard.contains(boardId))
        return out;
    out.recorded = std::any_of(changes.begin(), changes.end(), isUserEdit);

    State base = s;
    const bool selects = std::any_of(changes.begin(), changes.end(), [](const NodeChange& c) {
        return c.kind == NodeChange::Kind::select && c.selected;
    });
    if (selects)
        base = clearSelection(base, boardId, boardId);
    const NodeList before = *base.nodesByBoard.find(boardId);

    // One pass over the list finds every card the changes name.
    IdSet named;
    for (const NodeChange& c : changes)
        if (c.kind != NodeChange::Kind::add)
            named.insert(c.id);
    std::vector<size_t> positions(named.size(), kMissing);
    size_t found = 0, i = 0;
    for (auto it = before.begin(); it != before.end() && found < named.size(); ++it, ++i) {
        const int slot = named.indexOf((*it)->id);
        if (slot >= 0 && positions[size_t(slot)] == kMissing) {
            positions[size_t(slot)] = i;
            ++found;
        }
    }
    auto indexOf = [&](const QString& id) {
        const int slot = named.indexOf(id);
        return slot < 0 ? kMissing : positions[size_t(slot)];
    };

    Edits edits(before);
    std::optional<QString> leaderId;
    std::optional<SetAttributes> leaderAttributes;
    bool resizeEnds = false;
    QSet<size_t> touched;
    for (const NodeChange& c : changes) {
        const size_t index = indexOf(c.id);
        if (index == kMissing)
            continue;
        switch (c.kind) {
        case NodeChange::Kind::select:
            if (edits.peek(index).selected != c.selected)
                edits.at(index).selected = c.selected;
            break;
        case NodeChange::Kind::position: {
            Node& n = edits.at(index);
            if (c.position)
                n.position = *c.position;
            if (c.dragging)
                n.dragging = c.dragging;
            break;
        }
        case NodeChange::Kind::dimensions: {
            Node& n = edits.at(index);
            if (c.dimensions)
                n.measured = c.dimensions;
            if (c.setAttributes && c.dimensions) {
                if (*c.setAttributes != SetAttributes::height)
                    n.width = c.dimensions->width;
                if (*c.setAttributes != SetAttributes::width)
                    n.height = c.dimensions->height;
                touched.insert(index);
                leaderId = c.id;
                leaderAttributes = c.setAttributes;
            }
            if (c.resizing)
                n.resizing = c.resizing;
            if (c.resizing == false)
                resizeEnds = true;
            break;
        }
        default:
            break;
        }
    }

    if (leaderId && edits.peek(indexOf(*leaderId)).selected) {
        size_t selectedCount = 0;
        for (size_t k = 0; k < before.size() && selectedCount < 2; ++k)
            selectedCount += edits.peek(k).selected ? 1 : 0;
        if (selectedCount >= 2) {
            if (resize.boardId != boardId || resize.leaderId != *leaderId || resize.starts.isEmpty()) {
                resize.forget();
                resize.boardId = boardId;
                resize.leaderId = *leaderId;
                for (const NodePtr& n : before) {
                    if (!n->selected)
                        continue;
                    const Size size = cardSize(*n, 0);
                    resize.starts.insert(n->id, {{n->position.x, n->position.y, size.width, size.height},
                                                 n->width.has_value(),
                                                 n->height.has_value()});
                }
            }
            followLeader(before, edits, indexOf(*leaderId), resize, *leaderAttributes, touched);
        }
    }
    for (size_t index : touched)
        edits.at(index).updatedAt = ctx.now;
    if (resizeEnds)
        resize.forget();

    NodeList list = edits.commit();
    for (const NodeChange& c : changes) {
        if (!c.item || (c.kind != NodeChange::Kind::add && c.kind != NodeChange::Kind::replace))
            continue;
        if (c.kind == NodeChange::Kind::add) {
            const size_t at = c.index ? size_t(std::clamp<int>(*c.index, 0, int(list.size()))) : list.size();
            list = list.insert(at, c.item);
        } else {
            size_t k = 0;
            for (const NodePtr& n : list) {
                if (n->id == c.item->id) {
                    list = list.set(k, c.item);
                    break;
                }
                ++k;
            }
        }
    }
    out.state = withList(base, boardId, list);
    return out;
}

} // namespace pinora

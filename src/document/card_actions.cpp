#include "document/card_actions.h"

#include "document/card_geometry.h"
#include "document/containment.h"
#include "document/id_set.h"
#include "document/node_factory.h"
#include "document/node_types.h"
#include "document/palette.h"
#include "document/selectors.h"
#include "document/state_edit.h"

#include "support/numbers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

// Replaces one card by f(card); f returns the card itself for "no change".
template <typename F> State updateOne(const State& s, const QString& boardId, const QString& nodeId, F&& f)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list)
        return s;
    const auto found = findNode(*list, nodeId);
    if (!found)
        return s;
    NodePtr next = f(found->node);
    if (!next || next == found->node)
        return s;
    return withList(s, boardId, list->set(found->index, std::move(next)));
}

// Replaces every listed card by f(card).
template <typename F> State updateMany(const State& s, const QString& boardId, const QStringList& ids, F&& f)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list || ids.isEmpty())
        return s;
    const IdSet wanted(ids);
    return withList(s, boardId, list->update([&](const NodePtr& n) -> std::optional<NodePtr> {
        if (!wanted.contains(n->id))
            return std::nullopt;
        NodePtr next = f(n);
        if (next == n)
            return std::nullopt;
        return next;
    }));
}

// The box turned a quarter about its centre: sizes swap, the centre stays.
Point turnedPosition(const Node& node)
{
    const Size size = cardSize(node, 0);
    return {roundHalfUp(node.position.x + (size.width - size.height) / 2),
            roundHalfUp(node.position.y + (size.height - size.width) / 2)};
}

} // namespace

AddNodeResult addNode(const State& s, const ActionContext& ctx, const QString& boardId, NodeType type,
                      Point point, const AddNodeOptions& options)
{
    const QString id = ctx.newId();
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!s.boards.contains(boardId))
        return {s, id};

    const DefaultSize fallback = defaultSize(type);
    const double width = options.width.value_or(fallback.width);
    const std::optional<double> height = options.height ? options.height : fallback.height;
    State next = s;

    std::optional<QString> childBoardId;
    if (type == NodeType::board || type == NodeType::column) {
        auto board = std::make_shared<Board>();
        board->id = ctx.newId();
        board->parentBoardId = boardId;
        board->createdAt = ctx.now;
        board->updatedAt = ctx.now;
        if (type == NodeType::board) {
            board->name = QStringLiteral("Untitled board");
            std::vector<QString> siblings;
            if (list)
                for (const NodePtr& n : *list)
                    if (const auto* card = n->dataAs<BoardData>())
                        if (const BoardPtr* b = s.boards.find(card->boardId); b && (*b)->color)
                            siblings.push_back(*(*b)->color);
            board->color = pickBoardColor(siblings);
        } else {
            board->name = QStringLiteral("New column");
            board->layout = QStringLiteral("column");
        }
        childBoardId = board->id;
        next.boards = next.boards.set(board->id, board);
        next.nodesByBoard = next.nodesByBoard.set(board->id, NodeList());
    }

    NewNode request;
    request.type = type;
    request.id = id;
    request.position = {roundHalfUp(point.x - width / 2), roundHalfUp(point.y - 16)};
    request.width = width;
    request.height = height;
    request.boardId = childBoardId;
    request.timestamp = ctx.now;
    request.data = options.data;
    auto made = createNode(request);
    if (!made)
        return {s, id};
    NodePtr node = withSelected(*made, true);

    next = clearSelection(next, boardId);
    const NodeList cards = nodesOf(next, boardId);
    size_t at = type == NodeType::frame ? 0 : cards.size();
    if (options.index)
        at = size_t(std::clamp<int>(*options.index, 0, int(cards.size())));
    next = withList(next, boardId, cards.insert(at, node));
    if (options.focus)
        next.focusNodeId = id;
    return {next, id};
}

State updateNodePosition(const State& s, const ActionContext& ctx, const QString& boardId,
                         const QString& nodeId, Point position)
{
    const Point rounded{roundHalfUp(position.x), roundHalfUp(position.y)};
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        if (n->position == rounded)
            return n;
        auto copy = editNode(n);
        copy->position = rounded;
        copy->updatedAt = ctx.now;
        return copy;
    });
}

State updateNodeData(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                     const DataPatch& patch)
{
    return updateOne(s, boardId, nodeId,
                     [&](const NodePtr& n) { return withData(n, applyPatch(*n->data, patch), ctx.now); });
}

State resizeNode(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                 const BoxPatch& patch)
{
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        Node next = *n;
        if (patch.width)
            next.width = *patch.width;
        if (patch.height)
            next.height = *patch.height;
        if (patch.position)
            next.position = *patch.position;
        if (next.width == n->width && next.height == n->height && next.position == n->position)
            return n;
        next.updatedAt = ctx.now;
        return std::make_shared<const Node>(std::move(next));
    });
}

State rotateTitle(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                  double rotation)
{
    if (rotation != 0 && rotation != 90 && rotation != -90)
        return s;
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* title = n->dataAs<TitleData>();
        if (!title)
            return n;
        const double current = title->rotation.value_or(0);
        if (current == rotation)
            return n;
        TitleData data = *title;
        data.rotation = rotation == 0 ? std::nullopt : std::optional<double>(rotation);
        auto copy = editNode(n);
        copy->data = std::make_shared<const NodeData>(data);
        copy->updatedAt = ctx.now;
        if ((current == 0) != (rotation == 0)) {
            copy->position = turnedPosition(*n);
            copy->width = n->height;
            copy->height = n->width;
        }
        return copy;
    });
}

State rotateImage(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                  int quarterTurn)
{
    if (quarterTurn != 90 && quarterTurn != -90)
        return s;
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* image = n->dataAs<ImageData>();
        if (!image || !image->assetId)
            return n;
        const int turned = ((int(image->rotation.value_or(0)) + quarterTurn) % 360 + 360) % 360;
        ImageData data = *image;
        data.rotation = turned == 0 ? std::nullopt : std::optional<double>(turned);
        const Size size = cardSize(*n, 0);
        auto copy = editNode(n);
        copy->data = std::make_shared<const NodeData>(data);
        copy->position = turnedPosition(*n);
        copy->width = size.height;
        copy->height = size.width;
        copy->updatedAt = ctx.now;
        return copy;
    });
}

State setImagesHidden(const State& s, const ActionContext& ctx, const QString& boardId,
                      const QStringList& ids, bool hidden)
{
    return updateMany(s, boardId, ids, [&](const NodePtr& n) -> NodePtr {
        const auto* image = n->dataAs<ImageData>();
        if (!image || !image->assetId || image->hidden == hidden)
            return n;
        ImageData data = *image;
        data.hidden = hidden;
        return withData(n, data, ctx.now);
    });
}

State flipImage(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                FlipDirection direction)
{
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* image = n->dataAs<ImageData>();
        if (!image || !image->assetId)
            return n;
        const int rotation = ((int(image->rotation.value_or(0)) % 360) + 360) % 360;
        const bool sideways = rotation == 90 || rotation == 270;
        // A flip is what the user sees: on a picture turned sideways the axes trade places.
        const bool flipStoredH = (direction == FlipDirection::horizontal) != sideways;
        ImageData data = *image;
        if (flipStoredH)
            data.flipH = !image->flipH.value_or(false);
        else
            data.flipV = !image->flipV.value_or(false);
        return withData(n, data, ctx.now);
    });
}

State cropImage(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                const Crop& crop, const Rect& box)
{
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* image = n->dataAs<ImageData>();
        if (!image)
            return n;
        if (image->crop == crop && n->position == Point{box.x, box.y} && n->width == box.width &&
            n->height == box.height)
            return n;
        ImageData data = *image;
        data.crop = crop;
        auto copy = editNode(n);
        copy->data = std::make_shared<const NodeData>(data);
        copy->position = {box.x, box.y};
        copy->width = box.width;
        copy->height = box.height;
        copy->updatedAt = ctx.now;
        return copy;
    });
}

std::pair<Point, Point> lineEnds(const Node& line)
{
    constexpr double pad = 12;
    const Size size = cardSize(line);
    const double left = line.position.x + pad;
    const double right = line.position.x + std::max(pad, size.width - pad);
    const double top = line.position.y + pad;
    const double bottom = line.position.y + std::max(pad, size.height - pad);
    const auto* data = line.dataAs<LineData>();
    if (data && data->diagonal == QLatin1String("up"))
        return {{left, bottom}, {right, top}};
    return {{left, top}, {right, bottom}};
}

LineEndResult setLineEnd(const State& s, const ActionContext& ctx, const QString& boardId,
                         const QString& nodeId, LineEnd end, Point point)
{
    LineEndResult out{s, end};
    out.state = updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* line = n->dataAs<LineData>();
        if (!line)
            return n;
        const auto [start, finish] = lineEnds(*n);
        const Point a = end == LineEnd::start ? point : start;
        const Point b = end == LineEnd::start ? finish : point;
        if (std::hypot(b.x - a.x, b.y - a.y) < 16)
            return n;
        const bool swapped = a.x > b.x || (a.x == b.x && a.y > b.y);
        const Point first = swapped ? b : a;
        const Point second = swapped ? a : b;
        LineData data = *line;
        data.diagonal = second.y >= first.y ? QStringLiteral("down") : QStringLiteral("up");
        if (swapped) {
            std::swap(data.startCap, data.endCap);
            out.held = end == LineEnd::start ? LineEnd::end : LineEnd::start;
        }
        const Point position{std::min(a.x, b.x) - 12, std::min(a.y, b.y) - 12};
        const double width = std::abs(b.x - a.x) + 24;
        const double height = std::abs(b.y - a.y) + 24;
        if (data == *line && n->position == position && n->width == width && n->height == height)
            return n;
        auto copy = editNode(n);
        copy->position = position;
        copy->width = width;
        copy->height = height;
        if (!(data == *line))
            copy->data = std::make_shared<const NodeData>(std::move(data));
        copy->updatedAt = ctx.now;
        return copy;
    });
    return out;
}

State replaceDrawing(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                     const Rect& box, const DrawingData& data)
{
    const auto found = findNode(s, boardId, nodeId);
    if (!found || found->node->type != NodeType::drawing)
        return s;
    if (data.strokes.empty())
        return deleteNodes(s, boardId, {nodeId});
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        if (*n->data == NodeData(data) && n->position == Point{box.x, box.y} && n->width == box.width &&
            n->height == box.height)
            return n;
        auto copy = editNode(n);
        copy->position = {box.x, box.y};
        copy->width = box.width;
        copy->height = box.height;
        copy->data = std::make_shared<const NodeData>(data);
        copy->updatedAt = ctx.now;
        return copy;
    });
}

State setLinkUrl(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                 const QString& url)
{
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* link = n->dataAs<UrlData>();
        if (!link || link->url == url)
            return n;
        return withData(n, UrlData{url, std::nullopt}, ctx.now);
    });
}

State setLinkPreview(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                     const std::optional<LinkPreview>& preview)
{
    return updateOne(s, boardId, nodeId, [&](const NodePtr& n) -> NodePtr {
        const auto* link = n->dataAs<UrlData>();
        if (!link)
            return n;
        UrlData data = *link;
        data.preview = preview;
        return withData(n, data, ctx.now);
    });
}

State deleteNodes(const State& s, const QString& boardId, const QStringList& ids)
{
    Removal removal = removeCards(s, boardId, ids);
    if (removal.removed.empty())
        return s;
    if (removal.state.focusNodeId && ids.contains(*removal.state.focusNodeId))
        removal.state.focusNodeId.reset();
    return removal.state;
}

State setNodesLocked(const State& s, const ActionContext& ctx, const QString& boardId, const QStringList& ids,
                     bool locked)
{
    return updateMany(s, boardId, ids, [&](const NodePtr& n) -> NodePtr {
        if (n->draggable == !locked)
            return n;
        auto copy = editNode(n);
        copy->draggable = !locked;
        copy->updatedAt = ctx.now;
        return copy;
    });
}

State reorderNodes(const State& s, const ActionContext& ctx, const QString& boardId, const QStringList& ids,
                   StackEnd end)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list || ids.isEmpty())
        return s;
    const IdSet wanted(ids);
    std::vector<NodePtr> moved, rest;
    for (const NodePtr& n : *list)
        (wanted.contains(n->id) ? moved : rest).push_back(n);
    if (moved.empty())
        return s;
    std::vector<NodePtr> order;
    order.reserve(list->size());
    const auto& firstPart = end == StackEnd::front ? rest : moved;
    const auto& secondPart = end == StackEnd::front ? moved : rest;
    order.insert(order.end(), firstPart.begin(), firstPart.end());
    order.insert(order.end(), secondPart.begin(), secondPart.end());
    size_t i = 0;
    bool same = true;
    for (const NodePtr& n : *list)
        same = same && n == order[i++];
    if (same)
        return s;
    for (NodePtr& n : order) {
        if (!wanted.contains(n->id))
            continue;
        auto copy = editNode(n);
        copy->updatedAt = ctx.now;
        n = std::move(copy);
    }
    return withList(s, boardId, NodeList::fromVector(std::move(order)));
}

FrameResult frameSelection(const State& s, const ActionContext& ctx, const QString& boardId,
                           const QStringList& ids)
{
    const BoardPtr* board = s.boards.find(boardId);
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!board || (*board)->isColumn() || !list)
        return {s, std::nullopt};
    const IdSet wanted(ids);
    std::vector<NodePtr> framed;
    for (const NodePtr& n : *list)
        if (wanted.contains(n->id))
            framed.push_back(n);
    const auto bounds = boundsOf(framed);
    if (!bounds)
        return {s, std::nullopt};
    NewNode request;
    request.type = NodeType::frame;
    request.id = ctx.newId();
    request.position = {roundHalfUp(bounds->x - 24), roundHalfUp(bounds->y - 24)};
    request.width = roundHalfUp(bounds->width + 48);
    request.height = roundHalfUp(bounds->height + 48);
    request.timestamp = ctx.now;
    auto frame = createNode(request);
    if (!frame)
        return {s, std::nullopt};
    State next = clearSelection(s, boardId);
    next = withList(next, boardId, nodesOf(next, boardId).insert(0, withSelected(*frame, true)));
    next.focusNodeId.reset();
    return {next, request.id};
}

} // namespace pinora

#include "document/bundle_actions.h"

#include "document/bundle.h"
#include "document/card_geometry.h"
#include "document/containment.h"
#include "document/id_set.h"
#include "document/node_factory.h"
#include "document/node_types.h"
#include "document/selectors.h"
#include "document/state_edit.h"

#include "support/numbers.h"

#include <QSet>

#include <algorithm>

namespace pinora {

namespace {

bool dropsFocus(const State& s, const QStringList& ids)
{
    return s.focusNodeId && ids.contains(*s.focusNodeId);
}

// A cut bundle may only come back as it is while nothing of it is in the document again.
bool alreadyPresent(const State& s, const QString& boardId, const Bundle& bundle)
{
    bool found = false;
    bundle.boards.forEach(
        [&](const QString& id, const BoardPtr&) { found = found || s.boards.contains(id); });
    if (found)
        return true;
    const IdSet ids(topLevelIds(bundle));
    for (const NodePtr& n : s.nodesByBoard.value(boardId))
        if (ids.contains(n->id))
            return true;
    return false;
}

} // namespace

State copyNodes(const State& s, const QString& boardId, const QStringList& ids)
{
    Bundle bundle = collectBundle(s, boardId, ids);
    if (bundle.nodes.empty())
        return s;
    State next = s;
    next.clipboard = Clipboard{std::make_shared<const Bundle>(std::move(bundle)), QStringLiteral("copy")};
    return next;
}

State cutNodes(const State& s, const QString& boardId, const QStringList& ids)
{
    Bundle bundle = collectBundle(s, boardId, ids);
    if (bundle.nodes.empty())
        return s;
    const QStringList taken = topLevelIds(bundle);
    State next = removeCards(s, boardId, taken).state;
    next.clipboard = Clipboard{std::make_shared<const Bundle>(std::move(bundle)), QStringLiteral("cut")};
    if (dropsFocus(next, taken))
        next.focusNodeId.reset();
    return next;
}

IdsResult pasteClipboard(const State& s, const ActionContext& ctx, const QString& boardId, Point point)
{
    if (!s.clipboard || !s.clipboard->bundle || !s.boards.contains(boardId) ||
        s.clipboard->bundle->nodes.empty())
        return {s, {}};
    const Clipboard& clipboard = *s.clipboard;
    const bool asIs =
        clipboard.mode == QLatin1String("cut") && !alreadyPresent(s, boardId, *clipboard.bundle);
    Bundle bundle = asIs ? *clipboard.bundle : renewBundleIds(*clipboard.bundle, ctx);
    bundle = centerBundle(bundle, point, ctx.now);
    State next = insertBundle(s, boardId, bundle, std::nullopt, true, ctx.now);
    next.clipboard = Clipboard{clipboard.bundle, QStringLiteral("copy")};
    next.focusNodeId.reset();
    return {std::move(next), topLevelIds(bundle)};
}

IdsResult importBundle(const State& s, const ActionContext& ctx, const QString& boardId, const Bundle& bundle,
                       std::optional<Point> point)
{
    const Bundle placed = point ? centerBundle(bundle, *point, ctx.now) : bundle;
    const QStringList ids = topLevelIds(placed);
    if (!s.boards.contains(boardId))
        return {s, ids};
    State next = insertBundle(s, boardId, placed, std::nullopt, false, ctx.now);
    next.focusNodeId.reset();
    return {std::move(next), ids};
}

IdsResult duplicateNodes(const State& s, const ActionContext& ctx, const QString& boardId,
                         const QStringList& ids, const DuplicateOptions& options)
{
    const Bundle original = collectBundle(s, boardId, ids);
    if (original.nodes.empty())
        return {s, {}};
    Bundle copies = renewBundleIds(original, ctx);
    const BoardPtr board = s.boards.value(boardId);
    std::optional<int> index;
    if (board && board->isColumn()) {
        const NodeList list = s.nodesByBoard.value(boardId);
        const IdSet wanted(ids);
        int last = -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (wanted.contains(list[i]->id))
                last = int(i);
        index = last + 1;
    } else {
        for (NodePtr& n : copies.nodes) {
            auto copy = editNode(n);
            copy->position = {roundHalfUp(n->position.x + options.offset.x),
                              roundHalfUp(n->position.y + options.offset.y)};
            n = copy;
        }
    }
    State next = insertBundle(s, boardId, copies, index, options.select, ctx.now);
    next.focusNodeId.reset();
    return {std::move(next), topLevelIds(copies)};
}

State moveNodes(const State& s, const ActionContext& ctx, const QString& sourceBoardId,
                const QStringList& ids, const QString& targetBoardId, Point point, std::optional<int> index)
{
    const BoardPtr target = s.boards.value(targetBoardId);
    if (sourceBoardId == targetBoardId || !target)
        return s;
    QStringList moving = ids;
    if (target->isColumn()) {
        moving.clear();
        for (const NodePtr& n : s.nodesByBoard.value(sourceBoardId))
            if (ids.contains(n->id) && typeTraits(n->type).columnCapable)
                moving << n->id;
    }
    const Bundle bundle = collectBundle(s, sourceBoardId, moving);
    if (bundle.nodes.empty() || bundle.boards.contains(targetBoardId))
        return s;
    const QStringList taken = topLevelIds(bundle);
    State next = removeCards(s, sourceBoardId, taken).state;
    next = insertBundle(next, targetBoardId, centerBundle(bundle, point, ctx.now), index, true, ctx.now);
    if (dropsFocus(next, taken))
        next.focusNodeId.reset();
    next.dropTarget.reset();
    return next;
}

State reorderNode(const State& s, const ActionContext& ctx, const QString& boardId, const QString& nodeId,
                  int index)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list)
        return s;
    const auto found = findNode(*list, nodeId);
    if (!found)
        return s;
    const int from = int(found->index);
    int to = index > from ? index - 1 : index;
    to = std::clamp(to, 0, int(list->size()) - 1);
    if (to == from)
        return s;
    auto moved = editNode(found->node);
    moved->updatedAt = ctx.now;
    return withList(s, boardId, list->erase(size_t(from)).insert(size_t(to), std::move(moved)));
}

State selectChild(const State& s, const QString& columnBoardId, const std::optional<QString>& nodeId)
{
    const NodeList* list = s.nodesByBoard.find(columnBoardId);
    if (!list)
        return s;
    if (!nodeId)
        return clearSelection(s, columnBoardId);
    const auto found = findNode(*list, *nodeId);
    if (!found)
        return s;
    State next = clearSelection(s, columnBoardId, columnBoardId);
    const NodeList current = next.nodesByBoard.value(columnBoardId);
    return withList(next, columnBoardId, current.update([&](const NodePtr& n) -> std::optional<NodePtr> {
        const bool on = n->id == *nodeId;
        if (n->selected == on)
            return std::nullopt;
        return withSelected(n, on);
    }));
}

GroupResult groupIntoColumn(const State& s, const ActionContext& ctx, const QString& boardId,
                            const QStringList& ids)
{
    const BoardPtr board = s.boards.value(boardId);
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!board || board->isColumn() || !list)
        return {s, std::nullopt};
    QStringList taken;
    std::vector<NodePtr> cards;
    const IdSet wanted(ids);
    for (const NodePtr& n : *list)
        if (wanted.contains(n->id) && typeTraits(n->type).columnCapable) {
            taken << n->id;
            cards.push_back(n);
        }
    if (cards.empty())
        return {s, std::nullopt};

    const Rect bounds = *boundsOf(cards);
    Bundle bundle = collectBundle(s, boardId, taken);
    std::stable_sort(bundle.nodes.begin(), bundle.nodes.end(), [](const NodePtr& a, const NodePtr& b) {
        if (a->position.y != b->position.y)
            return a->position.y < b->position.y;
        return a->position.x < b->position.x;
    });

    auto columnBoard = std::make_shared<Board>();
    columnBoard->id = ctx.newId();
    columnBoard->name = QStringLiteral("New column");
    columnBoard->parentBoardId = boardId;
    columnBoard->createdAt = ctx.now;
    columnBoard->updatedAt = ctx.now;
    columnBoard->layout = QStringLiteral("column");

    NewNode request;
    request.type = NodeType::column;
    request.id = ctx.newId();
    request.position = {roundHalfUp(bounds.x), roundHalfUp(bounds.y)};
    request.width = 300;
    request.boardId = columnBoard->id;
    request.timestamp = ctx.now;
    auto made = createNode(request);
    if (!made)
        return {s, std::nullopt};
    auto column = editNode(*made);
    column->selected = true;

    State next = removeCards(s, boardId, taken).state;
    next.boards = next.boards.set(columnBoard->id, columnBoard);
    next.nodesByBoard = next.nodesByBoard.set(columnBoard->id, NodeList());
    next = insertBundle(next, columnBoard->id, bundle, std::nullopt, false, ctx.now);
    next = clearSelection(next, boardId);
    next = withList(next, boardId, next.nodesByBoard.value(boardId).pushBack(column));
    next.focusNodeId = column->id;
    next.dropTarget.reset();
    return {std::move(next), column->id};
}

} // namespace pinora

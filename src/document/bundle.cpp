#include "document/bundle.h"

#include "document/card_geometry.h"
#include "document/containment.h"
#include "document/id_set.h"
#include "document/state_edit.h"

#include "support/numbers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace pinora {

namespace {

void collectBoard(const State& s, const QString& boardId, Bundle& out, QSet<QString>& taken)
{
    if (taken.contains(boardId))
        return;
    const BoardPtr* board = s.boards.find(boardId);
    if (!board)
        return;
    taken.insert(boardId);
    out.boards = out.boards.set(boardId, *board);
    const NodeList list = s.nodesByBoard.value(boardId);
    std::vector<NodePtr> stripped;
    stripped.reserve(list.size());
    for (const NodePtr& n : list)
        stripped.push_back(stripNode(n));
    out.nodesByBoard = out.nodesByBoard.set(boardId, NodeList::fromVector(stripped));
    if (const Viewport* viewport = s.viewportByBoard.find(boardId))
        out.viewports = out.viewports.set(boardId, *viewport);
    for (const NodePtr& n : list)
        if (const auto child = childBoardOf(*n))
            collectBoard(s, *child, out, taken);
}

NodePtr withSelection(const NodePtr& node, bool selected)
{
    return withSelected(node, selected);
}

} // namespace

Bundle collectBundle(const State& s, const QString& boardId, const QStringList& ids)
{
    Bundle out;
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list || ids.isEmpty())
        return out;
    const IdSet wanted(ids);
    for (const NodePtr& n : *list)
        if (wanted.contains(n->id))
            out.nodes.push_back(stripNode(n));
    // The board the cards sit on is never part of what they carry.
    QSet<QString> taken{boardId};
    for (const NodePtr& n : out.nodes)
        if (const auto child = childBoardOf(*n))
            collectBoard(s, *child, out, taken);
    return out;
}

NodePtr uprightTitle(const NodePtr& node, const QString& now)
{
    const auto* title = node->dataAs<TitleData>();
    if (!title || !title->rotation || *title->rotation == 0)
        return node;
    TitleData data = *title;
    data.rotation.reset();
    const Size size = cardSize(*node, 0);
    auto copy = editNode(node);
    copy->data = std::make_shared<const NodeData>(std::move(data));
    copy->position = {roundHalfUp(node->position.x + (size.width - size.height) / 2),
                      roundHalfUp(node->position.y + (size.height - size.width) / 2)};
    copy->width = node->height;
    copy->height = node->width;
    if (!now.isEmpty())
        copy->updatedAt = now;
    return copy;
}

State insertBundle(const State& s, const QString& targetBoardId, const Bundle& bundle,
                   std::optional<int> index, bool select, const QString& now)
{
    State next = select ? clearSelection(s, targetBoardId) : s;
    QSet<QString> topBoards;
    for (const NodePtr& n : bundle.nodes)
        if (const auto child = childBoardOf(*n))
            topBoards.insert(*child);
    bundle.boards.forEach([&](const QString& id, const BoardPtr& board) {
        BoardPtr placed = board;
        if (topBoards.contains(id) && board->parentBoardId != targetBoardId) {
            auto copy = editBoard(board);
            copy->parentBoardId = targetBoardId;
            placed = copy;
        }
        next.boards = next.boards.set(id, placed);
        next.nodesByBoard = next.nodesByBoard.set(id, bundle.nodesByBoard.value(id));
        if (const Viewport* viewport = bundle.viewports.find(id))
            next.viewportByBoard = next.viewportByBoard.set(id, *viewport);
    });
    const BoardPtr* target = next.boards.find(targetBoardId);
    const bool intoColumn = target && (*target)->isColumn();
    NodeList list = next.nodesByBoard.value(targetBoardId);
    size_t at = list.size();
    if (index && *index < int(list.size()))
        at = size_t(std::max(0, *index));
    for (const NodePtr& n : bundle.nodes) {
        NodePtr card = withSelection(n, select);
        if (intoColumn)
            card = uprightTitle(card, now);
        list = list.insert(at++, std::move(card));
    }
    return withList(next, targetBoardId, list);
}

Bundle renewBundleIds(const Bundle& bundle, const ActionContext& ctx)
{
    QHash<QString, QString> boardIds;
    bundle.boards.forEach([&](const QString& id, const BoardPtr&) { boardIds.insert(id, ctx.newId()); });
    auto mapped = [&](const QString& id) { return boardIds.value(id, id); };

    auto renewCard = [&](const NodePtr& n) -> NodePtr {
        auto copy = editNode(n);
        copy->id = ctx.newId();
        copy->createdAt = ctx.now;
        copy->updatedAt = ctx.now;
        if (const auto* board = n->dataAs<BoardData>()) {
            copy->data = std::make_shared<const NodeData>(BoardData{mapped(board->boardId)});
        } else if (const auto* column = n->dataAs<ColumnData>()) {
            ColumnData data = *column;
            data.boardId = mapped(column->boardId);
            copy->data = std::make_shared<const NodeData>(std::move(data));
        }
        return copy;
    };

    Bundle out;
    for (const NodePtr& n : bundle.nodes)
        out.nodes.push_back(renewCard(n));
    bundle.boards.forEach([&](const QString& id, const BoardPtr& board) {
        auto copy = editBoard(board);
        copy->id = boardIds.value(id);
        if (copy->parentBoardId)
            copy->parentBoardId = mapped(*copy->parentBoardId);
        out.boards = out.boards.set(copy->id, copy);
    });
    bundle.nodesByBoard.forEach([&](const QString& id, const NodeList& list) {
        std::vector<NodePtr> cards;
        cards.reserve(list.size());
        for (const NodePtr& n : list)
            cards.push_back(renewCard(n));
        out.nodesByBoard = out.nodesByBoard.set(mapped(id), NodeList::fromVector(std::move(cards)));
    });
    bundle.viewports.forEach([&](const QString& id, const Viewport& viewport) {
        out.viewports = out.viewports.set(mapped(id), viewport);
    });
    return out;
}

Bundle centerBundle(const Bundle& bundle, Point point, const QString& now)
{
    const auto bounds = boundsOf(bundle.nodes);
    if (!bounds)
        return bundle;
    const Point center = bounds->center();
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    Bundle out = bundle;
    for (NodePtr& n : out.nodes) {
        auto copy = editNode(n);
        copy->position = {roundHalfUp(n->position.x + dx), roundHalfUp(n->position.y + dy)};
        copy->updatedAt = now;
        n = copy;
    }
    return out;
}

QStringList topLevelIds(const Bundle& bundle)
{
    QStringList out;
    out.reserve(qsizetype(bundle.nodes.size()));
    for (const NodePtr& n : bundle.nodes)
        out << n->id;
    return out;
}

} // namespace pinora

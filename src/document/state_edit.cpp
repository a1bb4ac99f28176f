#include "document/state_edit.h"

#include "document/selectors.h"

#include <algorithm>

namespace pinora {

State withList(const State& s, const QString& boardId, const NodeList& list)
{
    const NodeList* old = s.nodesByBoard.find(boardId);
    if (old && old->sameAs(list))
        return s;
    State next = s;
    next.nodesByBoard = s.nodesByBoard.set(boardId, list);
    return next;
}

NodePtr withSelected(const NodePtr& node, bool selected)
{
    if (node->selected == selected)
        return node;
    auto copy = editNode(node);
    copy->selected = selected;
    return copy;
}

NodeList unselectAll(const NodeList& list)
{
    // Most boards hold no selection: look before copying a pointer per card.
    if (std::none_of(list.begin(), list.end(), [](const NodePtr& n) { return n->selected; }))
        return list;
    return list.update([](const NodePtr& n) -> std::optional<NodePtr> {
        if (!n->selected)
            return std::nullopt;
        return withSelected(n, false);
    });
}

State clearSelection(const State& s, const QString& boardId, const QString& keepBoard)
{
    State next = s;
    for (const QString& id : selectionScope(s, boardId)) {
        if (id == keepBoard)
            continue;
        if (const NodeList* list = s.nodesByBoard.find(id))
            next = withList(next, id, unselectAll(*list));
    }
    return next;
}

NodePtr withData(const NodePtr& node, NodeData data, const QString& now)
{
    if (*node->data == data)
        return node;
    auto copy = editNode(node);
    copy->data = std::make_shared<const NodeData>(std::move(data));
    copy->updatedAt = now;
    return copy;
}

} // namespace pinora

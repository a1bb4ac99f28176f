#include "document/board_actions.h"

#include "document/id_set.h"
#include "document/selectors.h"
#include "document/state_edit.h"

#include <QSet>

namespace pinora {

QStringList withRecentBoard(const QStringList& recent, const QString& boardId)
{
    if (!recent.isEmpty() && recent.front() == boardId)
        return recent;
    QStringList out{boardId};
    for (const QString& id : recent) {
        if (out.size() >= kRecentBoardsLimit)
            break;
        if (id != boardId)
            out << id;
    }
    return out;
}

State switchBoard(const State& s, const QString& boardId)
{
    const BoardPtr* board = s.boards.find(boardId);
    if (!board || (*board)->isColumn())
        return s;
    State next = s;
    next.currentBoardId = boardId;
    next.focusNodeId.reset();
    next.reveal.reset();
    next.recentBoardIds = withRecentBoard(s.recentBoardIds, boardId);
    return next;
}

State revealNode(const State& s, const QString& boardId, const QString& nodeId)
{
    if (!findNode(s, boardId, nodeId))
        return s;
    const QString owner = ownerBoardId(s.boards, boardId);
    if (!s.boards.contains(owner))
        return s;
    State next = s;
    next.currentBoardId = owner;
    next.focusNodeId.reset();
    next.reveal = Reveal{boardId, nodeId};
    next.recentBoardIds = withRecentBoard(s.recentBoardIds, owner);
    return next;
}

State clearReveal(const State& s)
{
    if (!s.reveal)
        return s;
    State next = s;
    next.reveal.reset();
    return next;
}

State renameBoard(const State& s, const ActionContext& ctx, const QString& boardId, const QString& name)
{
    const BoardPtr* board = s.boards.find(boardId);
    if (!board)
        return s;
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("Untitled board");
    if (trimmed == (*board)->name)
        return s;
    auto copy = editBoard(*board);
    copy->name = trimmed;
    copy->updatedAt = ctx.now;
    State next = s;
    next.boards = s.boards.set(boardId, copy);
    return next;
}

State setBoardColor(const State& s, const ActionContext& ctx, const QString& boardId,
                    const std::optional<QString>& color)
{
    const BoardPtr* board = s.boards.find(boardId);
    if (!board || (*board)->color == color)
        return s;
    auto copy = editBoard(*board);
    copy->color = color;
    copy->updatedAt = ctx.now;
    State next = s;
    next.boards = s.boards.set(boardId, copy);
    return next;
}

State setViewport(const State& s, const QString& boardId, const Viewport& viewport)
{
    if (const Viewport* old = s.viewportByBoard.find(boardId); old && *old == viewport)
        return s;
    State next = s;
    next.viewportByBoard = s.viewportByBoard.set(boardId, viewport);
    return next;
}

State requestFocus(const State& s, const QString& nodeId)
{
    if (s.focusNodeId == nodeId)
        return s;
    State next = s;
    next.focusNodeId = nodeId;
    return next;
}

State clearFocus(const State& s)
{
    if (!s.focusNodeId)
        return s;
    State next = s;
    next.focusNodeId.reset();
    return next;
}

State selectNodes(const State& s, const QString& boardId, const QStringList& ids)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list)
        return s;
    const IdSet wanted(ids);
    State next = clearSelection(s, boardId, boardId);
    return withList(next, boardId, list->update([&](const NodePtr& n) -> std::optional<NodePtr> {
        const bool on = wanted.contains(n->id);
        if (n->selected == on)
            return std::nullopt;
        return withSelected(n, on);
    }));
}

State setDropTarget(const State& s, const std::optional<DropTarget>& target)
{
    if (s.dropTarget == target)
        return s;
    State next = s;
    next.dropTarget = target;
    return next;
}

} // namespace pinora

#include "document/snapshot.h"

#include <QStringList>

namespace pinora {

bool sameForHistory(const NodePtr& a, const NodePtr& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->id == b->id && a->type == b->type && a->position == b->position && a->width == b->width &&
           a->height == b->height && a->createdAt == b->createdAt && a->updatedAt == b->updatedAt &&
           a->data == b->data && a->draggable == b->draggable && a->foreign == b->foreign &&
           a->dataForeign == b->dataForeign;
}

bool snapshotsEqual(const Snapshot& a, const Snapshot& b)
{
    const bool boardsEqual =
        BoardMap::equal(a.boards, b.boards, [](const BoardPtr& x, const BoardPtr& y) { return x == y; });
    if (!boardsEqual)
        return false;
    return NodesByBoard::equal(a.nodesByBoard, b.nodesByBoard, [](const NodeList& x, const NodeList& y) {
        return NodeList::equal(x, y, sameForHistory);
    });
}

namespace {

constexpr int kMaxWalk = 1000;

// The first board up from id that exists in the snapshot and is not a column board.
std::optional<QString> ownerIn(const State& current, const Snapshot& target, std::optional<QString> id)
{
    for (int step = 0; id && step < kMaxWalk; ++step) {
        const BoardPtr* inTarget = target.boards.find(*id);
        if (inTarget && !(*inTarget)->isColumn())
            return id;
        const BoardPtr* parentSource = inTarget ? inTarget : current.boards.find(*id);
        id = parentSource ? (*parentSource)->parentBoardId : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString boardToShow(const State& current, const Snapshot& target)
{
    if (!target.boards.contains(current.currentBoardId))
        return ownerIn(current, target, current.currentBoardId).value_or(current.rootBoardId);

    QStringList found;
    auto add = [&](const std::optional<QString>& owner) {
        if (owner && !found.contains(*owner))
            found << *owner;
    };
    NodesByBoard::diff(
        current.nodesByBoard, target.nodesByBoard,
        [](const NodeList& x, const NodeList& y) { return x.sameAs(y); },
        [&](const QString& boardId, const NodeList*, const NodeList*) {
            add(ownerIn(current, target, boardId));
        });
    if (found.isEmpty()) {
        BoardMap::diff(
            current.boards, target.boards, [](const BoardPtr& x, const BoardPtr& y) { return x == y; },
            [&](const QString&, const BoardPtr*, const BoardPtr* inTarget) {
                if (!inTarget)
                    return;
                const Board& board = **inTarget;
                add(ownerIn(current, target, board.parentBoardId ? board.parentBoardId : board.id));
            });
    }
    if (found.isEmpty() || found.contains(current.currentBoardId))
        return current.currentBoardId;
    return found.front();
}

State applySnapshot(const State& current, const Snapshot& target)
{
    State next = current;
    next.currentBoardId = boardToShow(current, target);
    next.boards = target.boards;
    next.nodesByBoard = target.nodesByBoard;
    if (next.clipboard && next.clipboard->mode == QLatin1String("cut"))
        next.clipboard->mode = QStringLiteral("copy");
    next.focusNodeId.reset();
    next.dropTarget.reset();
    return next;
}

} // namespace pinora

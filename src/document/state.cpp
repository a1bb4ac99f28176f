#include "document/state.h"

#include "document/node_factory.h"

namespace pinora {

bool identical(const State& a, const State& b)
{
    return a.boards.sameAs(b.boards) && a.nodesByBoard.sameAs(b.nodesByBoard) &&
           a.viewportByBoard.sameAs(b.viewportByBoard) && a.rootBoardId == b.rootBoardId &&
           a.currentBoardId == b.currentBoardId && a.recentBoardIds == b.recentBoardIds &&
           a.focusNodeId == b.focusNodeId && a.reveal == b.reveal && a.clipboard == b.clipboard &&
           a.dropTarget == b.dropTarget && a.extras == b.extras;
}

ActionContext liveContext()
{
    return {nowTimestamp(), &newId};
}

State initialState(const ActionContext& ctx)
{
    auto home = std::make_shared<Board>();
    home->id = ctx.newId();
    home->name = QStringLiteral("Home");
    home->createdAt = ctx.now;
    home->updatedAt = ctx.now;
    State s;
    s.boards = s.boards.set(home->id, home);
    s.nodesByBoard = s.nodesByBoard.set(home->id, NodeList());
    s.rootBoardId = home->id;
    s.currentBoardId = home->id;
    s.recentBoardIds = {home->id};
    return s;
}

} // namespace pinora

#pragma once

#include "document/board_store.h"
#include "document/selectors.h"

#include <QString>

#include <memory>

namespace pinora::test {

// Ids "id-1", "id-2" ... and a clock the test moves by hand, so results can be spelled out.
struct FixedContext {
    std::shared_ptr<int> counter = std::make_shared<int>(0);
    std::shared_ptr<QString> now = std::make_shared<QString>(QStringLiteral("2024-03-05T09:07:01.250Z"));

    ActionContext operator()() const
    {
        auto c = counter;
        return {*now, [c] { return QStringLiteral("id-%1").arg(++*c); }};
    }
    void tick(const QString& time) const { *now = time; }
};

inline const QString& t0()
{
    static const QString t = QStringLiteral("2024-03-05T09:07:01.250Z");
    return t;
}

inline NodePtr nodeIn(const State& s, const QString& boardId, const QString& nodeId)
{
    const auto found = findNode(s, boardId, nodeId);
    return found ? found->node : nullptr;
}

inline QStringList idsOf(const NodeList& list)
{
    QStringList out;
    for (const NodePtr& n : list)
        out << n->id;
    return out;
}

// A store on a fresh "Home" board with the fixed context.
struct StoreFixture {
    FixedContext ctx;
    BoardStore store{initialState(ctx()), ctx};
    QString home = store.state().rootBoardId;

    QString add(NodeType type, Point p = {0, 0}, AddNodeOptions o = {})
    {
        return store.addNode(home, type, p, o);
    }
    QString add(const QString& board, NodeType type, Point p = {0, 0}, AddNodeOptions o = {})
    {
        return store.addNode(board, type, p, o);
    }
    NodePtr node(const QString& id) const { return nodeIn(store.state(), home, id); }
    NodePtr node(const QString& board, const QString& id) const { return nodeIn(store.state(), board, id); }
    QString childBoard(const QString& cardId, const QString& board = {}) const
    {
        const NodePtr n = node(board.isEmpty() ? home : board, cardId);
        if (const auto* b = n->dataAs<BoardData>())
            return b->boardId;
        return n->dataAs<ColumnData>()->boardId;
    }
};

} // namespace pinora::test

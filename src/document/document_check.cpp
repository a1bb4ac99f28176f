#include "document/document_check.h"

#include "document/containment.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace pinora {

namespace {

struct Holder {
    QString boardId; // the board whose list holds the card
    NodePtr card;
};

// For every board a card opens: the cards that open it, in a fixed order.
QHash<QString, std::vector<Holder>> holdersOf(const State& s)
{
    QHash<QString, std::vector<Holder>> out;
    std::vector<QString> keys = s.nodesByBoard.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& boardId : keys)
        for (const NodePtr& n : s.nodesByBoard.value(boardId))
            if (const auto child = childBoardOf(*n))
                out[*child].push_back({boardId, n});
    return out;
}

std::vector<QString> sortedBoardIds(const State& s)
{
    std::vector<QString> ids = s.boards.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

QStringList treeProblems(const State& s)
{
    QStringList problems;
    if (const BoardPtr root = s.boards.value(s.rootBoardId); !root)
        problems << QStringLiteral("the root board %1 does not exist").arg(s.rootBoardId);
    else if (root->isColumn())
        problems << QStringLiteral("the root board %1 is a column").arg(s.rootBoardId);
    if (const BoardPtr current = s.boards.value(s.currentBoardId); !current)
        problems << QStringLiteral("the current board %1 does not exist").arg(s.currentBoardId);
    else if (current->isColumn())
        problems << QStringLiteral("the current board %1 is a column").arg(s.currentBoardId);

    const auto holders = holdersOf(s);
    for (auto it = holders.begin(); it != holders.end(); ++it) {
        if (!s.boards.contains(it.key()))
            for (const Holder& h : it.value())
                problems << QStringLiteral("card %1 on board %2 opens board %3, which does not exist")
                                .arg(h.card->id, h.boardId, it.key());
        if (it.value().size() > 1)
            problems << QStringLiteral("board %1 is opened by %2 cards").arg(it.key()).arg(it.value().size());
    }
    for (const QString& id : sortedBoardIds(s)) {
        const BoardPtr board = s.boards.value(id);
        const auto held = holders.find(id);
        if (id == s.rootBoardId) {
            if (board->parentBoardId)
                problems << QStringLiteral("the root board %1 has a parent").arg(id);
        } else if (held == holders.end()) {
            problems << QStringLiteral("no card opens board %1 (\"%2\")").arg(id, board->name);
        } else if (board->parentBoardId != held->front().boardId) {
            problems << QStringLiteral("board %1 names %2 as parent, but its card is on board %3")
                            .arg(id, board->parentBoardId.value_or(QStringLiteral("none")),
                                 held->front().boardId);
        }
        // Walk up: a board met twice closes a cycle.
        QSet<QString> seen{id};
        std::optional<QString> parent = board->parentBoardId;
        while (parent) {
            if (seen.contains(*parent)) {
                problems << QStringLiteral("the parents of board %1 form a cycle").arg(id);
                break;
            }
            seen.insert(*parent);
            const BoardPtr next = s.boards.value(*parent);
            parent = next ? next->parentBoardId : std::nullopt;
        }
        if (!s.nodesByBoard.contains(id))
            problems << QStringLiteral("board %1 has no card list").arg(id);
    }
    std::vector<QString> lists = s.nodesByBoard.keys();
    std::sort(lists.begin(), lists.end());
    for (const QString& id : lists)
        if (!s.boards.contains(id))
            problems << QStringLiteral("cards are stored for board %1, which does not exist").arg(id);
    return problems;
}

std::optional<State> repairTree(const State& input, const QString& now, QStringList& repaired)
{
    State s = input;
    if (!s.boards.contains(s.rootBoardId)) {
        // Another board without a parent may stand in for a root that was lost: first one that no
        // card opens, as the root itself, else one whose card is kept where it is.
        const auto holders = holdersOf(s);
        std::optional<QString> stand, opened;
        for (const QString& id : sortedBoardIds(s)) {
            const BoardPtr b = s.boards.value(id);
            if (b->parentBoardId || b->isColumn())
                continue;
            if (!holders.contains(id)) {
                stand = id;
                break;
            }
            if (!opened)
                opened = id;
        }
        if (!stand)
            stand = opened;
        if (!stand)
            return std::nullopt;
        repaired << QStringLiteral("the root board %1 does not exist; board %2 became the root")
                        .arg(s.rootBoardId, *stand);
        s.rootBoardId = *stand;
    }
    if (const BoardPtr root = s.boards.value(s.rootBoardId); root->parentBoardId || root->isColumn()) {
        auto copy = std::make_shared<Board>(*root);
        if (root->parentBoardId)
            repaired << QStringLiteral("the root board %1 had a parent").arg(root->id);
        if (root->isColumn())
            repaired << QStringLiteral("the root board %1 was a column; it is a board again").arg(root->id);
        copy->parentBoardId.reset();
        copy->layout.reset();
        s.boards = s.boards.set(copy->id, copy);
    }

    const auto holders = holdersOf(s);
    for (auto it = holders.begin(); it != holders.end(); ++it) {
        const Holder& first = it.value().front();
        if (it.key() == s.rootBoardId)
            continue;
        const BoardPtr board = s.boards.value(it.key());
        if (!board) {
            auto made = std::make_shared<Board>();
            made->id = it.key();
            const bool column = first.card->type == NodeType::column;
            made->name = column ? QStringLiteral("New column") : QStringLiteral("Untitled board");
            if (column)
                made->layout = QStringLiteral("column");
            made->parentBoardId = first.boardId;
            made->createdAt = now;
            made->updatedAt = now;
            s.boards = s.boards.set(made->id, made);
            repaired << QStringLiteral("card %1 opened board %2, which did not exist; an empty one was made")
                            .arg(first.card->id, it.key());
        } else if (board->parentBoardId != first.boardId) {
            auto copy = std::make_shared<Board>(*board);
            copy->parentBoardId = first.boardId;
            s.boards = s.boards.set(copy->id, copy);
            repaired << QStringLiteral("board %1 named %2 as parent; its card is on board %3")
                            .arg(board->id, board->parentBoardId.value_or(QStringLiteral("none")),
                                 first.boardId);
        }
    }
    for (const QString& id : sortedBoardIds(s))
        if (!s.nodesByBoard.contains(id)) {
            s.nodesByBoard = s.nodesByBoard.set(id, NodeList());
            repaired << QStringLiteral("board %1 had no card list").arg(id);
        }

    const BoardPtr current = s.boards.value(s.currentBoardId);
    if (!current || current->isColumn()) {
        QString shown = s.rootBoardId;
        if (current && current->parentBoardId)
            if (const BoardPtr owner = s.boards.value(*current->parentBoardId); owner && !owner->isColumn())
                shown = owner->id;
        repaired << (current ? QStringLiteral("the current board %1 is a column; showing %2")
                             : QStringLiteral("the current board %1 does not exist; showing %2"))
                        .arg(s.currentBoardId, shown);
        s.currentBoardId = shown;
    }
    QStringList recent;
    for (const QString& id : s.recentBoardIds) {
        const BoardPtr b = s.boards.value(id);
        if (b && !b->isColumn() && !recent.contains(id))
            recent << id;
    }
    if (recent != s.recentBoardIds) {
        repaired << QStringLiteral("recent boards named boards that cannot be shown");
        s.recentBoardIds = recent.mid(0, kRecentBoardsLimit);
    }
    return s;
}

} // namespace pinora

#pragma once

// The board the canvas benchmarks draw: notes with headings, lists and marks, titles and board
// tiles on a grid, every tile opening one child board. Drawn at 1280 x 820.

#include "document/node_factory.h"
#include "document/state.h"

#include <vector>

namespace pinora::bench {

inline constexpr int kGridWidth = 1280;
inline constexpr int kGridHeight = 820;

inline NodePtr gridCard(int i, Point p, const QString& now, const QString& childBoard)
{
    NewNode r;
    r.id = newId();
    r.position = p;
    r.timestamp = now;
    DataPatch d;
    switch (i % 3) {
    case 0:
        r.type = NodeType::text;
        r.width = 220;
        d.html = QStringLiteral(
                     "<h2>Note %1</h2><ul><li><p>first <strong>point</strong></p></li><li><p>second "
                     "<em>point</em> with <s>old</s> <u>words</u></p></li></ul><p>More text to wrap.</p>")
                     .arg(i);
        break;
    case 1:
        r.type = NodeType::title;
        r.width = 220;
        d.html = QStringLiteral("<p>Title <strong>%1</strong></p>").arg(i);
        break;
    default:
        r.type = NodeType::board;
        r.width = 220;
        r.height = 112;
        r.boardId = childBoard;
        break;
    }
    r.data = d;
    return *createNode(r);
}

// A board of count cards on a grid spacing apart, and one child board every tile opens.
inline State gridDocument(int count, int columns, Point spacing)
{
    const QString now = nowTimestamp();
    State s = initialState(liveContext());
    const QString home = s.rootBoardId;
    auto child = std::make_shared<Board>();
    child->id = newId();
    child->name = QStringLiteral("Child board with a long name");
    child->parentBoardId = home;
    child->createdAt = child->updatedAt = now;
    child->color = QStringLiteral("#a97cf6");
    s.boards = s.boards.set(child->id, child);
    std::vector<NodePtr> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back(gridCard(i, {(i % columns) * spacing.x, (i / columns) * spacing.y}, now, child->id));
    s.nodesByBoard = s.nodesByBoard.set(home, NodeList::fromVector(std::move(nodes)));
    return s;
}

} // namespace pinora::bench

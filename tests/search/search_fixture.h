/*
 * Builds a State for search tests directly, board by board and card by card, so that trees with
 * cycles, missing parents or card lists of unknown boards can be made. Construction starts with a
 * Home board that is both root and current. Each call assigns back the map or list that set and
 * insert return. Cards are appended to the end of their board's list, and every timestamp defaults
 * to one early instant, so only times passed in explicitly order the results.
 */
#pragma once

// Documents for search tests, built record by record so that any tree (broken ones too) can be
// made.

#include "document/state.h"

#include <QString>

#include <memory>
#include <optional>

namespace pinora::test {

inline const QString kEarly = QStringLiteral("2024-01-01T00:00:00.000Z");

struct SearchDoc {
    State s;

    SearchDoc()
    {
        s.rootBoardId = QStringLiteral("home");
        s.currentBoardId = QStringLiteral("home");
        board("home", "Home", std::nullopt);
    }

    // Adds the board, or replaces one with the same id; a column board differs only by its layout,
    // and the parent is stored as given, even when no such board exists.
    void board(const QString& id, const QString& name, const std::optional<QString>& parent,
               bool column = false, const QString& updatedAt = kEarly,
               const std::optional<QString>& color = std::nullopt)
    {
        auto b = std::make_shared<Board>();
        b->id = id;
        b->name = name;
        b->parentBoardId = parent;
        b->createdAt = kEarly;
        b->updatedAt = updatedAt;
        b->color = color;
        if (column)
            b->layout = QStringLiteral("column");
        s.boards = s.boards.set(id, b);
    }

    // Wraps data in a shared const NodeData and appends the node to boardId's list; value gives an
    // empty list when the board has none, so the board need not exist.
    NodePtr card(const QString& boardId, const QString& id, NodeType type, NodeData data,
                 const QString& updatedAt = kEarly)
    {
        auto n = std::make_shared<Node>();
        n->id = id;
        n->type = type;
        n->createdAt = kEarly;
        n->updatedAt = updatedAt;
        n->data = std::make_shared<const NodeData>(std::move(data));
        const NodeList list = s.nodesByBoard.value(boardId);
        s.nodesByBoard = s.nodesByBoard.set(boardId, list.insert(list.size(), n));
        return n;
    }
    NodePtr note(const QString& boardId, const QString& id, const QString& html,
                 const QString& updatedAt = kEarly)
    {
        TextData data;
        data.html = html;
        return card(boardId, id, NodeType::text, data, updatedAt);
    }
    // A column card on owner for the column board.
    NodePtr column(const QString& owner, const QString& id, const QString& columnBoardId)
    {
        ColumnData data;
        data.boardId = columnBoardId;
        return card(owner, id, NodeType::column, data);
    }
    NodePtr boardCard(const QString& owner, const QString& id, const QString& boardId)
    {
        return card(owner, id, NodeType::board, BoardData{boardId});
    }
};

} // namespace pinora::test

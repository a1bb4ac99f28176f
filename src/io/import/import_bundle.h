#pragma once

#include "document/node_factory.h"
#include "document/state.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace pinora {

// Gathers the boards, card lists and viewports an import makes, all with the import's one
// timestamp and fresh ids, and turns them into a bundle once complete.
class ImportBundleBuilder {
public:
    explicit ImportBundleBuilder(ActionContext ctx);

    const QString& now() const { return m_ctx.now; }
    QString newId() const { return m_ctx.newId(); }

    QString addBoard(const QString& name, std::optional<QString> color = std::nullopt,
                     std::optional<QString> layout = std::nullopt);
    bool hasBoard(const QString& id) const { return m_index.contains(id); }
    void setParent(const QString& boardId, const QString& parentId);
    void setCards(const QString& boardId, std::vector<NodePtr> cards);
    void setViewport(const QString& boardId, const Viewport& viewport);
    // Leaves a board out of the bundle (the dump's top-level board, whose cards go straight
    // onto the current board).
    void dropBoard(const QString& boardId);
    const std::vector<NodePtr>& cards(const QString& boardId) const;

    // A new card with the import's timestamp and a fresh id.
    NodePtr card(NodeType type, Point position, double width, std::optional<double> height = std::nullopt,
                 std::optional<DataPatch> data = std::nullopt,
                 std::optional<QString> boardId = std::nullopt) const;

    // Boards without a colour get one, list by list (each board's cards, then the top-level
    // cards): pickBoardColor of the colours of the board cards met before it in that list.
    // Then the bundle.
    Bundle finish(std::vector<NodePtr> topLevel);

    int boardCount(bool withColumns) const;
    int cardCount() const; // cards in all boards of the bundle

private:
    struct Entry {
        Board board;
        std::vector<NodePtr> cards;
        std::optional<Viewport> viewport;
        bool dropped = false;
    };
    ActionContext m_ctx;
    std::vector<Entry> m_boards;
    QHash<QString, size_t> m_index;
};

} // namespace pinora

#pragma once

#include "document/records.h"
#include "search/search_text.h"

#include <QHash>
#include <QString>

#include <span>
#include <unordered_map>
#include <vector>

namespace pinora {

// A searched card with its text, extracted and folded once per record. The folded text lies in
// its board's buffer, beside the others, so that a search reads one run of memory.
struct CardText {
    NodePtr node;
    QString text;
    FoldedView folded;
};

// A column card on a board: the column's own board and the card's id.
struct ColumnCard {
    QString columnBoardId;
    QString nodeId;
};

// What search keeps between queries: the texts of the searched cards, board by board, and the
// folded board names. Records are never changed in place, so a record seen before has the same
// text: an unchanged board costs nothing, and on a changed board only the cards whose records
// are new are read again. Boards and cards that are gone are dropped at the next pass.
class SearchCache {
public:
    // Starts a pass over the document; what the pass does not ask for is dropped when it ends.
    void beginPass();
    void endPass();

    // The searched cards of a board's card list, in list order.
    std::span<const CardText> cardsOf(const QString& boardId, const NodeList& list);
    // The column cards of that list (after cardsOf).
    std::span<const ColumnCard> columnsOf(const QString& boardId) const;
    const FoldedText& foldedName(const BoardPtr& board);
    size_t cardCount() const;

private:
    struct BoardTexts {
        NodeList list;
        std::vector<CardText> cards;
        QByteArray folded; // every card's folded text, one after the other
        std::vector<ColumnCard> columns;
        quint64 pass = 0;
    };
    struct NameText {
        BoardPtr board;
        FoldedText folded;
        quint64 pass = 0;
    };
    void rebuild(BoardTexts& entry, const NodeList& list);

    // Node-based, so the card lists handed out stay where they are while a pass adds boards.
    std::unordered_map<QString, BoardTexts> m_boards;
    QHash<QString, NameText> m_names;
    quint64 m_pass = 0;
};

} // namespace pinora

/*
 * Keeps each board's search texts between searches, keyed by board id. A search brackets its reads
 * with beginPass and endPass. Each cardsOf or foldedName call stamps its entry with the current
 * pass, and endPass drops every entry not stamped in it. cardsOf rebuilds only when the board's
 * list is not sameAs the cached one. columnsOf reads what the last cardsOf built for that board,
 * and is empty before that.
 */
#include "search/search_cache.h"

#include "search/card_text.h"

#include <cstring>
#include <unordered_map>

namespace pinora {

void SearchCache::beginPass()
{
    ++m_pass;
}

void SearchCache::endPass()
{
    std::erase_if(m_boards, [this](const auto& entry) { return entry.second.pass != m_pass; });
    m_names.removeIf([this](const auto& it) { return it.value().pass != m_pass; });
}

std::span<const CardText> SearchCache::cardsOf(const QString& boardId, const NodeList& list)
{
    BoardTexts& entry = m_boards[boardId];
    entry.pass = m_pass;
    if (!entry.list.sameAs(list))
        rebuild(entry, list);
    return entry.cards;
}

std::span<const ColumnCard> SearchCache::columnsOf(const QString& boardId) const
{
    const auto it = m_boards.find(boardId);
    if (it == m_boards.end())
        return {};
    return it->second.columns;
}

// Walks the list's chunks. Columns are recorded on their own, and cards of searched kinds are kept
// in list order. A card whose Node pointer was already cached keeps its text unchanged. Erasing
// the match means a node listed twice reuses its text only once; the second copy is computed
// afresh.
void SearchCache::rebuild(BoardTexts& entry, const NodeList& list)
{
    // The texts of records this board had before, to keep.
    std::unordered_map<const Node*, size_t> before;
    before.reserve(entry.cards.size());
    for (size_t i = 0; i < entry.cards.size(); ++i)
        before.emplace(entry.cards[i].node.get(), i);

    std::vector<CardText> cards;
    std::vector<FoldedText> fresh; // folded texts of new records, by their card's place
    std::vector<size_t> freshAt;
    std::vector<ColumnCard> columns;
    cards.reserve(entry.cards.size() + 8);
    list.forEachChunk([&](const void*, std::span<const NodePtr> chunk) {
        for (const NodePtr& node : chunk) {
            if (!node)
                continue;
            if (node->type == NodeType::column) {
                if (const auto* column = node->dataAs<ColumnData>())
                    columns.push_back({column->boardId, node->id});
                continue;
            }
            if (!isSearchedKind(node->type))
                continue;
            if (const auto it = before.find(node.get()); it != before.end()) {
                cards.push_back(std::move(entry.cards[it->second]));
                before.erase(it);
                continue;
            }
            QString text = searchTextOf(*node);
            freshAt.push_back(cards.size());
            fresh.push_back(FoldedText::ofText(text));
            cards.push_back({node, std::move(text), {}});
        }
    });
    // The views of new texts are taken only after the walk, when fresh has stopped growing.
    for (size_t i = 0; i < fresh.size(); ++i)
        cards[freshAt[i]].folded = fresh[i].view();

    // One buffer for the board; UTF-16 texts start at an even place.
    qsizetype size = 0;
    for (const CardText& c : cards)
        size += c.folded.bytes + (c.folded.wide ? 1 : 0);
    QByteArray buffer(size, Qt::Uninitialized);
    char* at = buffer.data();
    // Kept texts still point into the old entry.folded, and new ones point into fresh. Both stay
    // alive until the copies below are done, which is why entry.folded is replaced only
    // afterwards.
    for (CardText& c : cards) {
        if (c.folded.wide && (at - buffer.data()) % 2)
            ++at;
        // An empty text copies nothing but still gets a place in the buffer.
        if (c.folded.bytes)
            std::memcpy(at, c.folded.units, size_t(c.folded.bytes));
        c.folded.units = at;
        at += c.folded.bytes;
    }
    cards.shrink_to_fit();
    entry.list = list;
    entry.cards = std::move(cards);
    entry.folded = std::move(buffer);
    entry.columns = std::move(columns);
}

// The name is folded again whenever the entry's BoardPtr differs from board, whatever the name
// says.
const FoldedText& SearchCache::foldedName(const BoardPtr& board)
{
    NameText& entry = m_names[board->id];
    entry.pass = m_pass;
    if (entry.board != board) {
        entry.board = board;
        entry.folded = FoldedText::ofText(board->name);
    }
    return entry.folded;
}

// Counts the cards of every cached board, including ones not yet dropped by endPass.
size_t SearchCache::cardCount() const
{
    size_t n = 0;
    for (const auto& [id, board] : m_boards)
        n += board.cards.size();
    return n;
}

} // namespace pinora

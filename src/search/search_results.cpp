/*
 * Runs a query over the whole document and ranks the matches into at most kSearchResultLimit hits,
 * boards before cards. searchDocument wraps its cache use in beginPass and endPass, scores board
 * names and card texts, and keeps Candidates that point into the state and the cache until
 * rankInto copies them into hits. An empty query skips the cache and gives the recently viewed
 * boards instead.
 */
#include "search/search_results.h"

#include "document/board_store.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace pinora {

namespace {

// A match before it is ranked: what ranking needs, pointing into the state and the cache.
struct Candidate {
    int score = 0;
    // Always set when a candidate is built, since ranksBefore reads it without a check; it points
    // into the state, which must outlive the candidate.
    const QString* updatedAt = nullptr;
    size_t order = 0;
    const CardText* card = nullptr; // card matches
    BoardPtr board;                 // board matches
    const QString* boardId = nullptr;
    const QString* openBoardId = nullptr;
    QString nodeId;
};

// Best score first, then the latest change (ISO times compare as text), then document order.
bool ranksBefore(const Candidate& a, const Candidate& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (*a.updatedAt != *b.updatedAt)
        return *a.updatedAt > *b.updatedAt;
    return a.order < b.order;
}

// Sorts as far as the first limit (only those are kept) and makes them hits.
void rankInto(std::vector<Candidate>& ranked, size_t limit, std::vector<SearchHit>& out)
{
    const size_t keep = std::min(limit, ranked.size());
    // Only the first keep elements are put in order; the rest are left unordered and dropped. With
    // 80 card candidates and 12 board hits already out, keep is 38.
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(keep), ranked.end(), ranksBefore);
    for (size_t i = 0; i < keep; ++i) {
        const Candidate& c = ranked[i];
        SearchHit hit;
        hit.kind = c.card ? SearchHit::Kind::card : SearchHit::Kind::board;
        hit.boardId = *c.boardId;
        hit.openBoardId = *c.openBoardId;
        hit.nodeId = c.card ? c.card->node->id : c.nodeId;
        hit.board = c.board;
        if (c.card)
            hit.node = c.card->node;
        hit.text = c.card ? c.card->text : c.board->name;
        hit.score = c.score;
        out.push_back(std::move(hit));
    }
}

struct PlacedColumn {
    QString ownerBoardId;
    QString nodeId;
};

struct BoardCards {
    const QString* boardId;
    BoardPtr board;
    std::span<const CardText> cards;
};

} // namespace

std::vector<SearchHit> searchDocument(const State& s, const SearchQuery& query, SearchCache& cache)
{
    if (query.isEmpty())
        return recentBoardHits(s);
    cache.beginPass();

    // The searched cards of every board, and the column cards, to find what stands for a column
    // board: its column card on its parent.
    QHash<QString, PlacedColumn> columnCards;
    std::vector<BoardCards> lists;
    // The cache requires cardsOf before columnsOf for a board, and here both run once per board. A
    // card list whose board is not in s.boards is never asked for, so the cache drops it at
    // endPass.
    s.nodesByBoard.forEach([&](const QString& boardId, const NodeList& list) {
        const BoardPtr* board = s.boards.find(boardId);
        if (!board)
            return;
        lists.push_back({&boardId, *board, cache.cardsOf(boardId, list)});
        for (const ColumnCard& column : cache.columnsOf(boardId))
            if (!columnCards.contains(column.columnBoardId))
                columnCards.insert(column.columnBoardId, {boardId, column.nodeId});
    });
    auto columnCardOf = [&](const Board& board) -> std::optional<QString> {
        const auto it = columnCards.constFind(board.id);
        // A column card counts only when it sits on the board the column names as its parent. Only
        // the first card seen for each column board is stored.
        if (!board.parentBoardId || it == columnCards.cend() || it->ownerBoardId != *board.parentBoardId)
            return std::nullopt;
        return it->nodeId;
    };

    size_t order = 0;
    std::vector<Candidate> boards;
    s.boards.forEach([&](const QString& id, const BoardPtr& board) {
        const int score = query.score(cache.foldedName(board));
        if (score == 0)
            return;
        // openBoardId starts as the board itself; for a column board it becomes the parent and
        // nodeId its column card.
        Candidate c{score, &board->updatedAt, order++, nullptr, board, &id, &id, {}};
        if (board->isColumn()) {
            const auto card = columnCardOf(*board);
            if (!card)
                return;
            c.openBoardId = &*board->parentBoardId;
            c.nodeId = *card;
        }
        boards.push_back(std::move(c));
    });

    std::vector<Candidate> cards;
    for (const BoardCards& list : lists) {
        // Cards in a column open its parent; a column without its card shows nothing of them.
        const QString* open = list.boardId;
        if (list.board->isColumn()) {
            if (!columnCardOf(*list.board))
                continue;
            open = &*list.board->parentBoardId;
        }
        for (const CardText& card : list.cards)
            if (const int score = query.score(card.folded))
                cards.push_back(
                    {score, &card.node->updatedAt, order++, &card, nullptr, list.boardId, open, {}});
    }

    std::vector<SearchHit> out;
    // Boards fill the result first and cards take the room left: with 60 matching boards, 50
    // boards are kept and the card limit is 0.
    out.reserve(std::min(kSearchResultLimit, boards.size() + cards.size()));
    rankInto(boards, kSearchResultLimit, out);
    rankInto(cards, kSearchResultLimit - out.size(), out);
    // Comes after the hits are built, because the candidates point at CardText entries the cache
    // owns.
    cache.endPass();
    return out;
}

std::vector<SearchHit> recentBoardHits(const State& s)
{
    std::vector<SearchHit> out;
    QSet<QString> seen;
    for (const QString& id : s.recentBoardIds) {
        const BoardPtr* board = s.boards.find(id);
        // A repeated id keeps only its first place in recentBoardIds.
        if (!board || (*board)->isColumn() || seen.contains(id))
            continue;
        seen.insert(id);
        SearchHit hit;
        hit.boardId = id;
        hit.openBoardId = id;
        hit.board = *board;
        hit.text = (*board)->name;
        out.push_back(std::move(hit));
    }
    return out;
}

void openSearchHit(BoardStore& store, const SearchHit& hit)
{
    // A card is revealed on the board holding it, a column board's card on the parent; other
    // boards are switched to.
    if (hit.kind == SearchHit::Kind::card)
        store.revealNode(hit.boardId, hit.nodeId);
    else if (!hit.nodeId.isEmpty())
        store.revealNode(hit.openBoardId, hit.nodeId);
    else
        store.switchBoard(hit.openBoardId);
}

} // namespace pinora

#pragma once

#include "document/state.h"
#include "search/search_cache.h"
#include "search/search_text.h"

#include <QString>

#include <vector>

namespace pinora {

class BoardStore;

// One result: a board found by its name, or a card found by its text.
struct SearchHit {
    enum class Kind { board, card };
    Kind kind = Kind::board;
    QString boardId;     // the board found, or the board holding the card found
    QString openBoardId; // the board a click opens (a column board's parent)
    QString nodeId;      // the card found, or for a column board its column card; else empty
    BoardPtr board;      // board hits
    NodePtr node;        // card hits
    QString text;        // the board's name or the card's text
    int score = 0;

    bool isColumn() const { return kind == Kind::board && board && board->isColumn(); }
};

inline constexpr size_t kSearchResultLimit = 50;

// Boards whose names match, then cards whose texts match, each best first and then latest
// changed first, at most 50 in all. A column board is found through its column card on the
// parent board; without that card neither it nor its cards are listed, as nothing would show
// them. The empty query gives the recently viewed boards.
std::vector<SearchHit> searchDocument(const State& s, const SearchQuery& query, SearchCache& cache);

// The recently viewed boards that still exist, most recent first, columns left out.
std::vector<SearchHit> recentBoardHits(const State& s);

// Opens a result: switches to its board, or reveals its card (or its column's card).
void openSearchHit(BoardStore& store, const SearchHit& hit);

} // namespace pinora

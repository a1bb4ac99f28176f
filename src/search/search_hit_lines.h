#pragma once

#include "document/state.h"
#include "search/search_results.h"

#include <QString>

// The words a search result is shown with.
namespace pinora {

// "Note", "Title", "To-do", "Link", "File"; "Column" or "Board" for boards.
QString searchKindName(const SearchHit& hit);
// The kind as the document writes it ("text", "todo"), or "board" or "column".
QString searchKindWord(const SearchHit& hit);

// Board names from the root down, " / " between them, columns left out: the board's ancestors
// for a board, and for a card the ancestors of the board a click opens followed by that board.
QString searchPathLine(const State& s, const SearchHit& hit);

// What a board holds, counted over its cards: a board card is a board, a column card counts its
// own cards (boards among them as boards), anything else is a card. "2 boards, 1 card", "Empty".
QString boardCountsLine(const State& s, const QString& boardId);

// The row's second line: "Column" for a column, the counts of a board, the kind of a card.
QString searchDetailLine(const State& s, const SearchHit& hit);

} // namespace pinora

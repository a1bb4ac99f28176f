#pragma once

#include "document/records.h"

#include <QString>
#include <QStringView>

// The text search reads from each kind of card.
namespace pinora {

// Notes, titles, to-dos, links and files are searched by their text; every other kind is found
// through its board, if at all.
bool isSearchedKind(NodeType type);

// The card's text as search shows and matches it; empty for kinds that are not searched.
QString searchTextOf(const Node& node);

// Stored note or title HTML as one line of plain text: every tag (from "<" to the next ">")
// becomes a space, the six common entities are decoded (once: "&amp;lt;" reads "&lt;"), runs
// of white space become one space and the ends are trimmed.
QString htmlSearchText(QStringView html);

} // namespace pinora

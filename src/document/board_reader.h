#pragma once

#include "document/state.h"

#include <QByteArray>

#include <optional>

namespace pinora {

// A stored board document read straight from its text.
struct DirectBoardRead {
    State state;                   // the stored fields laid over the initial state
    std::optional<double> version; // the stored version, when it is a number
    ForeignPtr documentMembers;    // members beside "state" and "version"
};

// Reads a board document that needs nothing but reading (version 6 or none, every known field
// of its type, plain JSON) straight from its text into records, without building a DOM and
// without touching the text. Unknown members and cards of unknown kinds are kept as the general
// reader keeps them. Returns nothing for any other document (one to migrate, one with a record
// to leave out or repair, text that is not JSON): the general reader then reads it, and for
// every document read here it gives the same state.
std::optional<DirectBoardRead> readBoardDocumentDirect(const QByteArray& text, const State& initial);

} // namespace pinora

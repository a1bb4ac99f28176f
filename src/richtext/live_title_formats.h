#pragma once

#include "richtext/title_formats.h"

class QTextCursor;

namespace pinora {

// The title Format menu while the title is being edited: the same whole-title rules as on
// stored HTML, acting on the editor's document in place, as one undo step, so the caret and
// the selection stay where they were.

// Formats covering the editor's whole document; without text, the marks at the caret.
std::vector<TitleFormat> activeTitleFormats(const QTextCursor& caret);

// The whole-title toggle on the editor's document. Without text, a mark is set or cleared at
// the caret for the next typed text, and a list kind turns the empty paragraph into or out of
// that list.
void toggleWholeTitleFormat(QTextCursor& caret, TitleFormat format);

} // namespace pinora

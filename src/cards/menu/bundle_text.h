#pragma once

#include "document/state.h"

#include <QString>

namespace pinora {

// The bundle as plain text for other programs: one or more lines per top-level card, in
// order. Notes and titles give their text, links their address, board tiles their board's
// name, to-do lists one "[x] " or "[ ] " line per item, files their name; a column gives its
// name and then its cards' lines indented by two spaces. Pictures, frames, shapes, lines and
// drawings give nothing.
QString bundlePlainText(const Bundle& bundle);

} // namespace pinora

#pragma once

#include "richtext/rich_text_document.h"

#include <QString>

namespace pinora {

// Reads any HTML into a valid document of the given schema. Structure outside the schema keeps
// its text: headings 3 to 6 (in titles every heading) become paragraphs, blockquotes in titles
// give their blocks, other block elements (div, table cells...) separate paragraphs, loose text
// is wrapped in a paragraph (in a list, in a list item) and unknown marks are dropped.
// Accepted mark equivalents: b, i, del, strike, and style font-weight (bold, bolder, 500 to
// 999), font-style italic and text-decoration line-through or underline; a b or i whose style
// sets normal weight or style carries no mark.
// Text keeps its spaces; runs of white space that hold a line break are source formatting and
// read as one space, dropped at the start and end of a block.
// HTML already in the stored form is read directly; anything else goes through parseHtml.
RichTextDocument readHtml(const QString& html, RichTextSchema schema);

// readHtml always through the HTML5 parser.
RichTextDocument parseHtml(const QString& html, RichTextSchema schema);

// The number an ordered list's start attribute names, read the way browsers' scripts do
// (leading space, sign, digits up to the first other character); 1 when there is none or it
// does not fit an int.
int parseListStart(const char* value);

} // namespace pinora

#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pinora {

// Prepares arbitrary HTML for the HTML5 parser. The parser's tree building costs time in
// proportion to the depth of open elements for every tag, and misnested formatting elements
// can be cloned again and again: 50,000 nested list items took Gumbo 30 s on its own.
// This pass rewrites the markup so that it stays well nested and bounded:
// - comments, doctypes and processing instructions are removed; so are script, style and the
//   other elements whose content is not text the schemas keep (svg, math, template, form
//   controls...), with their content;
// - end tags close exactly the elements the pass has open, so no formatting element is left
//   for the parser to reconstruct; the common implied closings (a block closes an open
//   paragraph, a list item closes the previous one) are written out;
// - no more than kMaxOpenElements elements (kMaxOpenFormatting formatting elements) are open at
//   once: deeper start tags and their end tags are dropped and their content stays as text;
// - only the attributes the reader looks at (style, start, type) are kept.
// The rewrite runs in linear time; well-formed HTML keeps its meaning.
QByteArray guardHtmlNesting(QByteArrayView html);

inline constexpr int kMaxOpenElements = 256;
inline constexpr int kMaxOpenFormatting = 32;

} // namespace pinora

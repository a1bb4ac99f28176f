#pragma once

#include <QString>

namespace pinora {

// The stored HTML form of notes and titles and the conversions every other part relies on.
// All of them accept any HTML, however broken, and return valid stored HTML or "".

// HTML read through the note schema and written back; "" for empty input and for a result of
// exactly "<p></p>".
QString normalizeNoteHtml(const QString& html);

// The same through the title schema (no headings, blockquotes or strike).
QString normalizeTitleHtml(const QString& html);

// Plain text as note HTML: one paragraph per line, each line trimmed and escaped; the whole
// text trimmed first, "" when nothing is left.
QString plainTextToNoteHtml(const QString& text);

// Note or title HTML as plain text: list items with "• " or "N. " markers, nested items
// indented by two spaces, one line per block and hard break.
QString noteHtmlToPlainText(const QString& html);

} // namespace pinora

#pragma once

#include "richtext/rich_text_document.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pinora {

// The formats a title's Format menu applies to the whole title.
enum class TitleFormat : std::uint8_t { Bold, Italic, Underline, Bullet, Ordered };

// "bold", "italic", "underline", "bullet", "ordered".
QString titleFormatName(TitleFormat format);
std::optional<TitleFormat> titleFormatFromName(QStringView name);

// Formats covering the whole document: a mark when every text run that is not blank carries
// it (when all runs are blank, every run), a list kind when every top-level block is such a
// list. A document without text reports only caretMarks (the marks set for the next typed
// text), as a title's Format menu does at an empty caret.
std::vector<TitleFormat> activeTitleFormats(const RichTextDocument& doc, TextMarks caretMarks = 0);

// The whole-title toggle. A mark is removed from all text when it is active, else added to all
// of it; a document without text is left alone (the mark would only apply to the next typed
// text). A list kind unwraps every top-level list when active, else wraps every top-level
// block into one list of that kind (lists of the other kind give their items).
void toggleWholeTitleFormat(RichTextDocument& doc, TitleFormat format);

// The string forms over stored title HTML; each reads the HTML through the title schema.
QStringList activeTitleFormats(const QString& html);
QString toggleTitleFormat(const QString& html, const QString& format);
QStringList titleMarks(const QString& html);
QString applyTitleMarks(const QString& html, const QStringList& marks);

} // namespace pinora

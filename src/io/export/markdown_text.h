#pragma once

#include "document/records.h"
#include "richtext/rich_text_document.h"

#include <QString>

namespace pinora {

// A note or title as Markdown: bold, italic and strike as **, _ and ~~; headings, bullet and
// numbered lists (nested by indentation), quotes and hard breaks. Underline has no Markdown and
// is dropped. Characters that would read as Markdown syntax are escaped, nothing else.
QString markdownOf(const RichTextDocument& document);
QString noteMarkdown(const QString& html);
QString titleMarkdown(const QString& html);

// A to-do list as a task list ("- [ ] ", "- [x] ").
QString todoMarkdown(const TodoData& todo);

// Plain text escaped for Markdown, for link texts and headings.
QString escapeMarkdown(const QString& text);

} // namespace pinora

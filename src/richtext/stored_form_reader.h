#pragma once

#include "richtext/rich_text_document.h"

#include <QString>

#include <optional>

namespace pinora {

// Reads HTML that is already exactly in the stored form of the schema, as written by
// writeStoredHtml, without the HTML5 parser. Anything else (other markup, other spelling,
// characters the parser would replace, structure outside the schema) gives nullopt and goes
// the long way through readHtml. Restore normalises every note, and almost all of them are
// stored form already.
std::optional<RichTextDocument> readStoredForm(QStringView html, RichTextSchema schema);

} // namespace pinora

#pragma once

#include "richtext/rich_text_document.h"

#include <QString>

namespace pinora {

// Writes the stored HTML form of a document: element names only, `start` and `type` on
// ordered lists where they differ from the default, marks nested strong > em > u > s.
// A document without blocks gives the empty string.
QString writeStoredHtml(const RichTextDocument& doc);

// Appends text escaped as it is written inside an element.
void appendEscapedText(QString& out, QStringView text);

} // namespace pinora

#pragma once

#include "io/import/import_document.h"

#include <QString>

// Reading the Markdown export of a board application: each level-one heading starts a board,
// the lines under it its titles, notes, links, task lists and images.
namespace pinora {

inline constexpr const char* kImportedBoardName = "Imported board";
inline constexpr const char* kNoDescription = "No description found";

ImportDocument parseMarkdownExport(const QString& text);

// Inline markup dropped: highlight tags, bold markers, escapes, no-break spaces, trailing
// white space.
QString cleanMarkdownText(const QString& text);

// Whether a paragraph starts like a list entry ("•", "1.", "a)" and a space).
bool startsWithListMarker(const QString& paragraph);

} // namespace pinora

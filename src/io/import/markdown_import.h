#pragma once

#include "io/import/import_document.h"

#include <QString>

#include <atomic>
#include <expected>

// Reading the Markdown export of a board application: each level-one heading starts a board,
// the lines under it its titles, notes, links, task lists and images.
namespace pinora {

inline constexpr const char* kImportedBoardName = "Imported board";
inline constexpr const char* kNoDescription = "No description found";

// How much one export may make. A document of more cards than this would take gigabytes in
// memory: such an export is refused as soon as its reading passes the bound.
struct MarkdownLimits {
    qsizetype boards = 200'000;
    qsizetype cards = 1'000'000; // board cards included
    // Once this turns true, reading stops and gives an empty document.
    const std::atomic_bool* cancelled = nullptr;
};

// The export read into an import document, or why it was refused.
std::expected<ImportDocument, QString> readMarkdownExport(const QString& text,
                                                          const MarkdownLimits& limits = {});
// The same without bounds.
ImportDocument parseMarkdownExport(const QString& text);

// Inline markup dropped: highlight tags, bold markers, escapes, no-break spaces, trailing
// white space.
QString cleanMarkdownText(const QString& text);

// Whether a paragraph starts like a list entry ("•", "1.", "a)" and a space).
bool startsWithListMarker(const QString& paragraph);

} // namespace pinora

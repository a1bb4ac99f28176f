#pragma once

#include "io/import/import_assets.h"
#include "io/import/import_document.h"

#include <QStringList>

#include <atomic>
#include <functional>

// Lays an import document out as boards and cards: each section a board with its items in
// four columns, the further sections as board cards on the root board.
namespace pinora {

namespace importLayout {
inline constexpr int columns = 4;
inline constexpr double cardWidth = 280;
inline constexpr double gap = 24;
inline constexpr double columnPitch = cardWidth + gap;
inline constexpr double titleWidth = columns * cardWidth + (columns - 1) * gap; // 1192
inline constexpr double gridGap = 40;
inline constexpr int boardsPerRow = 6;
inline constexpr double boardCardWidth = 220;
inline constexpr double boardCardHeight = 112;
inline constexpr Viewport newBoardViewport{112, 72, 1};
} // namespace importLayout

// Image addresses of all sections, each once, in order of first appearance.
QStringList imageUrls(const ImportDocument& document);

// The layout itself, given the outcome of every image load. Once *cancelled turns true it stops
// at the next board, and the result is incomplete: to be thrown away.
ImportResult layoutImportDocument(const ImportDocument& document, const LoadedImages& images,
                                  const ActionContext& ctx, const std::atomic_bool* cancelled = nullptr);

// Loads the images with the loader (six at a time, progress as (0, total) then (done, total))
// and lays the document out. context is asked once, after the loads, for the import's time.
void importDocument(const ImportDocument& document, AssetLoader loader, ImportProgress progress,
                    std::function<ActionContext()> context, std::function<void(ImportResult)> done);

// The Markdown import's loader: fetched through the host's HTTP service, at most 2048 px.
inline constexpr int markdownImageSide = 2048;
AssetLoader markdownImageLoader(const PreviewNetwork& network, AssetStore& assets);

} // namespace pinora

#pragma once

#include "document/state.h"
#include "io/export/export_plan.h"

#include <QByteArray>

namespace pinora {

// Layout of a column's cards as a group: they stand top to bottom inside it.
inline constexpr double kExportColumnPad = 12;
inline constexpr double kExportColumnHeader = 42;
inline constexpr double kExportColumnGap = 8;

// One board of a plan as a JSON Canvas 1.0 document. Notes, titles and to-dos are text nodes
// in Markdown; links are link nodes; pictures, files, figures and board cards are file nodes
// (a board card points at its board's .canvas file; paths from the export's top folder);
// columns and frames are groups, a column holding its cards top to bottom. Frames come first,
// so that the cards they hold stand above them. Positions and sizes are whole numbers.
QByteArray jsonCanvas(const State& state, const ExportPlan& plan, const ExportPlan::BoardFiles& board);

// Whether the card's data is of its own kind (a damaged record may hold none).
bool hasOwnData(const Node& node);

// The text a card shows, as Markdown (notes, titles, to-dos); empty for other kinds. A title
// is a heading of titleLevel.
QString cardMarkdown(const Node& node, int titleLevel = 1);

} // namespace pinora

#pragma once

#include "document/state.h"
#include "io/export/export_plan.h"

#include <QString>

#include <span>
#include <vector>

namespace pinora {

// Cards in reading order: rows from top to bottom, each row left to right. A card whose top lies
// above the middle of every card of the current row belongs to that row, so one tall card does
// not pull the cards beside it out of their rows. Frames hold cards rather than stand among
// them, and are left out.
std::vector<NodePtr> readingOrder(std::span<const NodePtr> nodes);

// One board of a plan as a Markdown file: its name as the heading, then its cards in reading
// order, each a block of its own. Links to pictures, files and other boards are relative to the
// board's own folder. Frames hold no text of their own and are left out.
QString boardMarkdown(const State& state, const ExportPlan& plan, const ExportPlan::BoardFiles& board);

} // namespace pinora

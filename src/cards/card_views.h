#pragma once

#include "canvas/card_view_registry.h"

namespace pinora {

// Registers the view of every card kind this layer draws: notes, titles, to-do lists, board tiles,
// columns, shapes, lines, frames and links.
void registerCardViews(CardViewRegistry& registry);

} // namespace pinora

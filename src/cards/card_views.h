#pragma once

#include "canvas/card_view_registry.h"

namespace pinora {

// Registers the views this layer can make on its own: notes, titles, to-do lists, board tiles,
// columns, shapes, lines, frames and links (without their services). Images, files and drawings
// need the app's services and are registered by the app, as links are again with theirs.
void registerCardViews(CardViewRegistry& registry);

} // namespace pinora

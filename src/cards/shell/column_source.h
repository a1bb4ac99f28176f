#pragma once

#include "document/records.h"
#include "document/state.h"

namespace pinora {

class CardView;

// A card shown inside a column draws a copy of its record; whether it is selected there lives
// on the record in the column's board. Keeps that record current: true when it changed.
bool followColumnSource(const State& state, const CardView& card, NodePtr& source);

} // namespace pinora

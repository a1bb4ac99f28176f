#pragma once

#include "document/state.h"

namespace pinora {

// Cards equal for the history: same record, or every saved field the same value or record,
// position compared by value. Selection, laid-out size and drag flags are ignored.
bool sameForHistory(const NodePtr& a, const NodePtr& b);

// Whether two snapshots differ in anything the user can undo. Decided by identity of records
// (plus positions by value), never by deep comparison of card data.
bool snapshotsEqual(const Snapshot& a, const Snapshot& b);

// The board to show after the document turns into the snapshot: where the change happened.
QString boardToShow(const State& current, const Snapshot& target);

// The state after undo or redo restores a snapshot: a cut clipboard becomes a copy (its cards
// may be back), the changed board is shown, and edit focus and drop target are cleared.
State applySnapshot(const State& current, const Snapshot& target);

} // namespace pinora

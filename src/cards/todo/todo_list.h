#pragma once

#include "document/records.h"

#include <optional>
#include <vector>

namespace pinora::todo {

using Items = std::vector<TodoItem>;

// The index of the item with this id, or -1.
int indexOf(const Items& items, const QString& id);

// Where an item dragged from index `from` lands when `rowsAbove` rows have their middle above
// the pointer; none when that is its own place.
std::optional<int> reorderIndex(int from, int rowsAbove);

// The list with the item at `from` moved to `to`.
Items moved(Items items, int from, int to);

// The list without the item at `index`; a list that would be empty gets one new empty item, so
// a checklist never has no lines.
Items without(Items items, int index);

} // namespace pinora::todo

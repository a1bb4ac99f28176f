#pragma once

#include "document/records.h"

#include <QList>

#include <optional>

namespace pinora {

// Where a tool dragged over the palette would be put: before a tool, or at the end.
struct ToolInsertion {
    std::optional<NodeType> before; // none: at the end
    bool operator==(const ToolInsertion&) const = default;
};

// The insertion for a drag of `dragged` over `target`, in the target's first half or not; none
// when the tool is not in the order or the move would change nothing (the insertion point is
// the dragged tool itself or the tool right after it).
std::optional<ToolInsertion> toolInsertion(const QList<NodeType>& order, NodeType dragged, NodeType target,
                                           bool firstHalf);

// The order without the dragged tool, with it put back at the insertion point.
QList<NodeType> reorderTools(const QList<NodeType>& order, NodeType dragged, const ToolInsertion& insertion);

} // namespace pinora

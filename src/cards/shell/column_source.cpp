#include "cards/shell/column_source.h"

#include "canvas/card_view.h"
#include "document/selectors.h"

namespace pinora {

bool followColumnSource(const State& state, const CardView& card, NodePtr& source)
{
    const auto found = findNode(state, card.context().boardId, card.nodeId());
    const NodePtr now = found ? found->node : nullptr;
    if (now == source)
        return false;
    source = now;
    return true;
}

} // namespace pinora

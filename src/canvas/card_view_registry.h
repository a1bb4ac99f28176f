#pragma once

#include "canvas/card_view.h"

#include <array>
#include <functional>

namespace pinora {

// Which view draws which NodeType. The canvas knows no card kinds: the application fills this
// table at start-up with the views of the cards layer, and a later card kind plugs in by
// registering its factory. A kind with no registered view is not drawn.
class CardViewRegistry {
public:
    using Factory = std::function<CardView*(const CardViewContext&, const NodePtr&)>;

    void registerView(NodeType type, Factory factory) { m_factories[size_t(type)] = std::move(factory); }
    bool has(NodeType type) const { return bool(m_factories[size_t(type)]); }
    // The view for a node, or null when its kind has none.
    CardView* create(const CardViewContext& context, const NodePtr& node) const
    {
        const Factory& f = m_factories[size_t(node->type)];
        return f ? f(context, node) : nullptr;
    }

private:
    std::array<Factory, kNodeTypeCount> m_factories;
};

} // namespace pinora

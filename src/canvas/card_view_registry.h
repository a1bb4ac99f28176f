#pragma once

#include "canvas/card_view.h"
#include "canvas/plain_card_view.h"

#include <array>
#include <functional>

namespace pinora {

// Which view draws which NodeType. The canvas knows no card kinds: the application fills this
// table at start-up with the views of the cards layer, and a later card kind plugs in by
// registering its factory. A kind with no registered view is drawn as a plain card.
class CardViewRegistry {
public:
    using Factory = std::function<CardView*(const CardViewContext&, const NodePtr&)>;

    void registerView(NodeType type, Factory factory) { m_factories[size_t(type)] = std::move(factory); }
    bool has(NodeType type) const { return bool(m_factories[size_t(type)]); }
    // The view for a node: its kind's own, else a plain card.
    CardView* create(const CardViewContext& context, const NodePtr& node) const
    {
        const Factory& f = m_factories[size_t(node->type)];
        return f ? f(context, node) : new PlainCardView(context, node);
    }

private:
    std::array<Factory, kNodeTypeCount> m_factories;
};

} // namespace pinora

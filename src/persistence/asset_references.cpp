#include "persistence/asset_references.h"

#include "document/card_geometry.h"
#include "document/undo_history.h"

#include <unordered_set>

namespace pinora {
namespace {

class Collector {
public:
    void addLists(const NodesByBoard& lists)
    {
        lists.forEach([this](const QString&, const NodeList& list) {
            list.forEachChunk([this](const void* chunk, std::span<const NodePtr> nodes) {
                if (!m_chunks.insert(chunk).second)
                    return;
                for (const auto& node : nodes)
                    addNode(node);
            });
        });
    }

    void addNode(const NodePtr& node)
    {
        if (!node || !m_nodes.insert(node.get()).second)
            return;
        for (const auto& id : assetIdsOf(*node))
            m_ids.insert(id);
    }

    QSet<QString> take() { return std::move(m_ids); }

private:
    std::unordered_set<const void*> m_chunks;
    std::unordered_set<const Node*> m_nodes;
    QSet<QString> m_ids;
};

} // namespace

QSet<QString> referencedAssetIds(const State& state, const std::vector<Snapshot>& snapshots)
{
    Collector collector;
    collector.addLists(state.nodesByBoard);
    for (const auto& snapshot : snapshots)
        if (!snapshot.nodesByBoard.sameAs(state.nodesByBoard))
            collector.addLists(snapshot.nodesByBoard);
    if (state.clipboard && state.clipboard->bundle) {
        const Bundle& bundle = *state.clipboard->bundle;
        for (const auto& node : bundle.nodes)
            collector.addNode(node);
        collector.addLists(bundle.nodesByBoard);
    }
    return collector.take();
}

QSet<QString> referencedAssetIds(const State& state, const UndoHistory& history)
{
    return referencedAssetIds(state, history.allSnapshots());
}

} // namespace pinora

#pragma once

#include "document/state.h"

#include <QStringList>

#include <optional>

// Bundles: cards with every board below them, taken out of one place in the board tree and put
// into another. Every copy, cut, paste, duplication, move and import goes through these.
namespace pinora {

// The listed cards of the board (stripped, in list order) with every board reachable from
// them through board and column cards, their cards and viewports. Each board is taken once,
// so a damaged tree with a loop still ends; missing boards are skipped.
Bundle collectBundle(const State& s, const QString& boardId, const QStringList& ids);

// Adds the bundle's boards to the state and its top-level cards to the target's list at index
// (appended when absent or past the end; negative counts as 0). With select, the target's
// selection scope is cleared first and the new cards come selected; titles placed into a
// column board are turned upright. Boards opened by the top-level cards get the target as
// parent.
State insertBundle(const State& s, const QString& targetBoardId, const Bundle& bundle,
                   std::optional<int> index = std::nullopt, bool select = true, const QString& now = {});

// The bundle with new ids for every board and card; links inside the bundle follow.
Bundle renewBundleIds(const Bundle& bundle, const ActionContext& ctx);

// Moves the top-level cards so the centre of their bounds lands on the point (whole units).
Bundle centerBundle(const Bundle& bundle, Point point, const QString& now);

// Ids of the bundle's top-level cards.
QStringList topLevelIds(const Bundle& bundle);

// The title turned upright, its box turned back about its centre; other cards unchanged.
NodePtr uprightTitle(const NodePtr& node, const QString& now);

} // namespace pinora

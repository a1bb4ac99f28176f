#include "document_fixture.h"

#include "document/card_geometry.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct NodeChanges : ::testing::Test, StoreFixture {
    const State& s() const { return store.state(); }
    void apply(std::vector<NodeChange> changes) { store.applyNodeChanges(home, changes); }
    QString later = QStringLiteral("2024-03-05T12:00:00.000Z");
};

} // namespace

TEST_F(NodeChanges, GroupResizeOfNotesFollowsTheLeadersWidthChange)
{
    const QString leader = add(NodeType::text, {130, 16}, {.width = 260}); // x 0
    const QString follower = add(NodeType::text, {400, 216}, {.width = 200});
    const QString other = add(NodeType::text);
    store.selectNodes(home, {leader, follower});
    ctx.tick(later);
    const NodePtr untouched = node(other);

    store.beginGesture();
    apply({NodeChange::resize(leader, {280, 90}, SetAttributes::width, true)});
    apply({NodeChange::resize(leader, {300, 90}, SetAttributes::width, true)});
    EXPECT_EQ(node(follower)->width, 240) << "follows the change from the start, not per step";
    EXPECT_EQ(node(follower)->position.x, 300);
    EXPECT_FALSE(node(follower)->height.has_value()) << "an absent side stays absent";
    EXPECT_EQ(node(follower)->updatedAt, later);
    EXPECT_EQ(node(other), untouched);
    apply({NodeChange::resize(leader, {300, 90}, SetAttributes::width, false)});
    store.endGesture();
    EXPECT_EQ(store.history().past().size(), 4u) << "three adds and one resize";

    // Shrinking far stops at the kind's minimum width.
    store.beginGesture();
    apply({NodeChange::resize(leader, {100, 90}, SetAttributes::width, true)});
    EXPECT_EQ(node(follower)->width, 140);
    store.endGesture();
}

TEST_F(NodeChanges, GroupResizeScalesPicturesAndAnchorsAtTheMovedEdge)
{
    const QString leader = add(NodeType::text, {130, 16}, {.width = 260});
    const QString image = add(NodeType::image, {660, 116}); // box (500, 100) 320 x 200
    const QString line = add(NodeType::line);
    store.selectNodes(home, {leader, image, line});
    const NodePtr lineBefore = node(line);

    // The leader is dragged 40 wider at its left edge: its x moves, so followers keep their right edge.
    store.beginGesture();
    apply({NodeChange::move(leader, {-40, 0}),
           NodeChange::resize(leader, {300, 90}, SetAttributes::width, true)});
    const Rect box = cardBox(*node(image));
    const double factor = 300.0 / 260.0;
    EXPECT_EQ(box.width, std::floor(320 * factor + 0.5));
    EXPECT_EQ(box.height, std::floor(200 * factor + 0.5));
    EXPECT_EQ(box.x + box.width, 820) << "anchored at the right edge";
    EXPECT_EQ(box.y, 100);
    EXPECT_EQ(node(line), lineBefore) << "lines have no resizable axis";
    store.endGesture();
}

TEST_F(NodeChanges, MovesAndMeasurementsFollowTheRecordingRules)
{
    const QString a = add(NodeType::text);
    const auto steps = store.history().past().size();
    const NodePtr before = node(a);

    // Measuring and selecting are never undo steps, and never touch updatedAt.
    ctx.tick(later);
    NodeChange measure = NodeChange::resize(a, {260, 77}, std::nullopt);
    apply({measure, NodeChange::select(a, false)});
    EXPECT_EQ(node(a)->measured, (Size{260, 77}));
    EXPECT_EQ(store.history().past().size(), steps);

    // A move outside a gesture is one step, and keeps updatedAt.
    apply({NodeChange::move(a, {5, 5}, true)});
    EXPECT_EQ(node(a)->position, (Point{5, 5}));
    EXPECT_EQ(node(a)->dragging, true);
    EXPECT_EQ(node(a)->updatedAt, before->updatedAt);
    EXPECT_EQ(store.history().past().size(), steps + 1);

    // Removals go through deleteNodes as their own step.
    const QString b = add(NodeType::text);
    const auto beforeRemove = store.history().past().size();
    apply({NodeChange::remove(b), NodeChange::select(a, true)});
    EXPECT_EQ(node(b), nullptr);
    EXPECT_TRUE(node(a)->selected);
    EXPECT_EQ(store.history().past().size(), beforeRemove + 1);
}

TEST_F(NodeChanges, SelectingOnABoardClearsTheSelectionInItsColumns)
{
    const QString a = add(NodeType::text);
    const QString column = childBoard(add(NodeType::column));
    const QString inside = add(column, NodeType::text);
    ASSERT_TRUE(node(column, inside)->selected);
    apply({NodeChange::select(a, true)});
    EXPECT_FALSE(node(column, inside)->selected);
    EXPECT_TRUE(node(a)->selected);
}

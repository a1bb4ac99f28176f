#include "canvas/selection/snap_guide_store.h"
#include "canvas/selection/snapping.h"
#include "document/node_factory.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace pinora;

namespace {

NodePtr card(const QString& id, double x, double y, double w, double h, NodeType type = NodeType::text)
{
    NewNode r;
    r.type = type;
    r.id = id;
    r.position = {x, y};
    r.width = w;
    r.height = h;
    r.timestamp = QStringLiteral("2024-01-01T00:00:00.000Z");
    if (type == NodeType::board || type == NodeType::column)
        r.boardId = QStringLiteral("b-") + id;
    return *createNode(r);
}

NodeChange move(const QString& id, double x, double y)
{
    NodeChange c;
    c.kind = NodeChange::Kind::position;
    c.id = id;
    c.position = Point{x, y};
    c.dragging = true;
    return c;
}

} // namespace

TEST(Snapping, LeftEdgesWithinSixScreenPixelsSnapFlushWithAGuideOverBoth)
{
    // "a" at (0, 0) 100 x 50 stays; "m" (100 x 40) is dragged to x = 5, y = 200.
    const NodeList cards = NodeList{card("a", 0, 0, 100, 50), card("m", 300, 300, 100, 40)};
    std::vector<SnapGuide> guides;
    std::vector<NodeChange> changes{move("m", 5, 200)};
    snapChanges(cards, changes, 1, guides);
    EXPECT_EQ(changes[0].position, (Point{0, 200}));
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0], (SnapGuide{SnapGuide::Axis::x, 0, 0, 240}));

    // At zoom 2 the capture distance is 3 canvas units.
    struct Case {
        double zoom, x;
        double expectX;
    };
    for (const Case c : {Case{2, 3, 0}, Case{2, 3.5, 3.5}, Case{1, 6, 0}, Case{1, 6.5, 6.5}}) {
        std::vector<NodeChange> ch{move("m", c.x, 200)};
        snapChanges(cards, ch, c.zoom, guides);
        EXPECT_EQ(ch[0].position->x, c.expectX) << c.zoom << " " << c.x;
        EXPECT_EQ(guides.empty(), c.expectX != 0);
    }
}

TEST(Snapping, NearestAnchorWinsTiesGoToTheEarlierCardAndLinesNeverAttract)
{
    // Two candidates whose left edges are both 4 units from the moving card's left edge.
    const NodeList cards = NodeList{card("first", 96, 0, 200, 50), card("second", 104, 500, 200, 50),
                                    card("line", 99, 900, 264, 24, NodeType::line), card("m", 0, 0, 30, 30)};
    std::vector<SnapGuide> guides;
    std::vector<NodeChange> changes{move("m", 100, 250)};
    snapChanges(cards, changes, 1, guides);
    EXPECT_EQ(changes[0].position->x, 96); // the line at 99 is closer but never a candidate
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0].from, 0); // spans the first card, not the second
    EXPECT_EQ(guides[0].to, 280);

    // A dragged line snaps to other cards: its box (264 x 24) centres on the card's middle.
    const NodeList withLine =
        NodeList{card("a", 0, 0, 100, 100), card("line", 500, 500, 264, 24, NodeType::line)};
    std::vector<NodeChange> lineMove{move("line", 200, 36)};
    snapChanges(withLine, lineMove, 1, guides);
    EXPECT_EQ(lineMove[0].position->y, 38); // middle 48 -> 50
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0], (SnapGuide{SnapGuide::Axis::y, 50, 0, 464}));
}

TEST(Snapping, BothAxesMoveTheWholeGroupAndNothingElseChanges)
{
    const NodeList cards =
        NodeList{card("a", 0, 0, 100, 100), card("m1", 0, 0, 50, 50), card("m2", 0, 0, 50, 50)};
    std::vector<SnapGuide> guides;
    // The group spans 103..203 x 98..178: its left edge is 3 right of a's right edge, its top
    // 2 above a's bottom.
    std::vector<NodeChange> changes{move("m1", 103, 98), move("m2", 153, 128), NodeChange::select("a", true)};
    snapChanges(cards, changes, 1, guides);
    EXPECT_EQ(changes[0].position, (Point{100, 100}));
    EXPECT_EQ(changes[1].position, (Point{150, 130}));
    EXPECT_EQ(guides.size(), 2u);

    // Far from everything: unchanged, no guides. No position changes at all: the same.
    std::vector<NodeChange> far{move("m1", 1000, 1000)};
    snapChanges(cards, far, 1, guides);
    EXPECT_EQ(far[0].position, (Point{1000, 1000}));
    EXPECT_TRUE(guides.empty());
    std::vector<NodeChange> selectOnly{NodeChange::select("a", true)};
    snapChanges(cards, selectOnly, 1, guides);
    EXPECT_TRUE(guides.empty());
}

TEST(SnapGuideStore, EqualUpdatesChangeNothing)
{
    SnapGuideStore store;
    QSignalSpy changed(&store, &SnapGuideStore::guidesChanged);
    store.clear();
    EXPECT_EQ(changed.count(), 0);
    const std::vector<SnapGuide> g{{SnapGuide::Axis::x, 1, 2, 3}};
    EXPECT_TRUE(store.setGuides(g));
    EXPECT_FALSE(store.setGuides(g));
    EXPECT_TRUE(store.setGuides({{SnapGuide::Axis::y, 1, 2, 3}}));
    store.clear();
    EXPECT_EQ(changed.count(), 3);
}

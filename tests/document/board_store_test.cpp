#include "document_fixture.h"

#include "document/snapshot.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct History : ::testing::Test, StoreFixture {
    const State& s() const { return store.state(); }
    const UndoHistory& h() const { return store.history(); }
    void drag(const QString& id, std::vector<Point> steps)
    {
        store.beginGesture();
        for (Point p : steps)
            store.applyNodeChanges(home, {NodeChange::move(id, p, true)});
        store.applyNodeChanges(
            home, {NodeChange::move(id, steps.empty() ? node(id)->position : steps.back(), false)});
        store.endGesture();
    }
    void rename(int i) { store.renameBoard(home, QStringLiteral("name %1").arg(i)); }
};

} // namespace

TEST_F(History, SelectionNeverMakesAnUndoStep)
{
    const QString a = add(NodeType::text);
    const auto steps = h().past().size();
    QSignalSpy historySpy(&store.history(), &UndoHistory::changed);
    store.selectNodes(home, {});
    store.selectNodes(home, {a});
    store.applyNodeChanges(home, {NodeChange::select(a, false)});
    EXPECT_EQ(h().past().size(), steps);
    EXPECT_EQ(historySpy.count(), 0);
}

TEST_F(History, ADragIsOneStepAndUndoPutsTheCardBack)
{
    const QString a = add(NodeType::text, {130, 16}); // at (0, 0)
    const auto steps = h().past().size();
    drag(a, {{10, 10}, {20, 30}, {40, 60}});
    EXPECT_EQ(h().past().size(), steps + 1);
    store.undo();
    EXPECT_EQ(node(a)->position, (Point{0, 0}));
    store.redo();
    EXPECT_EQ(node(a)->position, (Point{40, 60}));
}

TEST_F(History, AClickWithoutMovementMakesNoStep)
{
    const QString a = add(NodeType::text);
    const auto steps = h().past().size();
    drag(a, {});
    EXPECT_EQ(h().past().size(), steps);
    EXPECT_FALSE(h().gestureOpen());
}

TEST_F(History, KeepsAHundredStepsAndCountsTheDropped)
{
    for (int i = 0; i < 101; ++i)
        rename(i);
    EXPECT_EQ(h().past().size(), 100u);
    EXPECT_EQ(h().dropped(), 1u);
    // The oldest kept step is the state after the first rename.
    EXPECT_EQ((*h().past().front().boards.find(home))->name, QStringLiteral("name 0"));
}

TEST_F(History, AChangeAfterTwoUndosDropsTheRedoSteps)
{
    for (int i = 0; i < 3; ++i)
        rename(i);
    store.undo();
    store.undo();
    EXPECT_EQ(h().future().size(), 2u);
    EXPECT_EQ((*s().boards.find(home))->name, QStringLiteral("name 0"));
    rename(9);
    EXPECT_TRUE(h().future().empty());
    EXPECT_EQ(h().dropped(), 2u);
}

TEST_F(History, UndoingADeletionOnAnotherBoardShowsThatBoard)
{
    const QString child = childBoard(add(NodeType::board));
    const QString card = add(child, NodeType::text);
    store.deleteNodes(child, {card});
    ASSERT_EQ(s().currentBoardId, home);
    store.undo();
    EXPECT_EQ(s().currentBoardId, child);
    EXPECT_NE(node(child, card), nullptr);
}

TEST_F(History, UndoInsideAGestureAbandonsIt)
{
    const QString a = add(NodeType::text, {130, 16});
    store.updateNodePosition(home, a, {100, 100});
    const auto steps = h().past().size();
    store.beginGesture();
    store.applyNodeChanges(home, {NodeChange::move(a, {150, 150}, true)});
    store.undo(); // back to before the last recorded step
    EXPECT_FALSE(h().gestureOpen());
    EXPECT_EQ(h().past().size(), steps - 1);
    // The rest of the drag is recorded move by move.
    store.applyNodeChanges(home, {NodeChange::move(a, {160, 160}, true)});
    store.applyNodeChanges(home, {NodeChange::move(a, {170, 170}, true)});
    EXPECT_EQ(h().past().size(), steps + 1);
    store.endGesture();
    EXPECT_EQ(h().past().size(), steps + 1);
}

TEST_F(History, UndoTurnsACutClipboardIntoACopyAndClearsFocusAndDropTarget)
{
    const QString a = add(NodeType::text);
    State cut = s();
    auto bundle = std::make_shared<Bundle>();
    bundle->nodes = {node(a)};
    cut.clipboard = Clipboard{bundle, QStringLiteral("cut")};
    cut.nodesByBoard = cut.nodesByBoard.set(home, NodeList());
    cut.dropTarget = DropTarget{home, a, std::nullopt};
    const Snapshot before = snapshotOf(s());
    store.replaceState(cut);
    store.history().record(before, snapshotOf(cut));
    store.undo();
    EXPECT_NE(node(a), nullptr);
    ASSERT_TRUE(s().clipboard.has_value());
    EXPECT_EQ(s().clipboard->mode, QStringLiteral("copy"));
    EXPECT_EQ(s().clipboard->bundle, bundle);
    EXPECT_FALSE(s().focusNodeId.has_value());
    EXPECT_FALSE(s().dropTarget.has_value());
}

TEST_F(History, OneSignalPerChangeAndNoneForNoops)
{
    QSignalSpy spy(&store, &BoardStore::stateChanged);
    const QString a = add(NodeType::text);
    EXPECT_EQ(spy.count(), 1);
    const State afterAdd = qvariant_cast<State>(spy.takeFirst().at(0));
    EXPECT_TRUE(identical(afterAdd, s()));

    store.updateNodeData(home, QStringLiteral("missing"), DataPatch{});
    store.rotateTitle(home, a, 90); // not a title
    store.setLinkUrl(home, a, QStringLiteral("x"));
    store.setLineEnd(home, a, LineEnd::end, {0, 0});
    store.reorderNodes(home, {a}, StackEnd::front);
    store.redo();
    EXPECT_EQ(spy.count(), 0);
    ASSERT_EQ(s().focusNodeId, a);
    store.clearFocus();
    store.clearFocus();
    EXPECT_EQ(spy.count(), 1) << "only the first clearFocus changed anything";
}

TEST_F(History, AnActionCalledByAListenerRunsAfterEveryListenerSawTheChange)
{
    const QString a = add(NodeType::text);
    const QString b = add(NodeType::text);
    store.clearFocus();
    const auto steps = h().past().size();
    // The first listener answers a selection change by renaming the board and selecting b; the
    // second must still be handed, and read from the store, the change it is hearing of.
    struct Heard {
        QStringList selected;
        QString storeName;
    };
    std::vector<Heard> second;
    bool answered = false;
    QObject::connect(&store, &BoardStore::stateChanged, [&](const State& state, const State&) {
        if (answered || !state.nodesByBoard.value(home)[0]->selected)
            return;
        answered = true;
        store.renameBoard(home, QStringLiteral("Renamed"));
        store.selectNodes(home, {b});
        EXPECT_EQ(store.state().boards.value(home)->name, QStringLiteral("Home")) << "queued, not run";
    });
    QObject::connect(&store, &BoardStore::stateChanged, [&](const State& state, const State&) {
        QStringList selected;
        for (const NodePtr& n : state.nodesByBoard.value(home))
            if (n->selected)
                selected << n->id;
        second.push_back({selected, store.state().boards.value(home)->name});
    });
    store.selectNodes(home, {a});

    ASSERT_EQ(second.size(), 3u) << "the selection, then the rename, then the second selection";
    EXPECT_EQ(second[0].selected, QStringList{a});
    EXPECT_EQ(second[0].storeName, QStringLiteral("Home"));
    EXPECT_EQ(second[1].storeName, QStringLiteral("Renamed"));
    EXPECT_EQ(second[2].selected, QStringList{b});
    EXPECT_EQ(h().past().size(), steps + 1) << "the rename is its own step; selections are none";
    store.undo();
    EXPECT_EQ(s().boards.value(home)->name, QStringLiteral("Home"));
}

TEST_F(History, QueuedActionsRunInOrderAndACompoundActionFinishesFirst)
{
    const QString a = add(NodeType::text);
    const QString b = add(NodeType::text);
    std::vector<QString> names;
    QObject::connect(&store, &BoardStore::stateChanged, [&](const State& state, const State&) {
        // Answering the first change (the deletion) with two renames, asked in this order.
        if (names.empty()) {
            store.renameBoard(home, QStringLiteral("first"));
            store.renameBoard(home, QStringLiteral("second"));
        }
        names.push_back(state.boards.value(home)->name);
    });
    // One call that deletes and then moves: the renames wait until both halves are done.
    store.applyNodeChanges(home, {NodeChange::remove(a), NodeChange::move(b, {50, 50}, false)});
    const std::vector<QString> expected{"Home", "Home", "first", "second"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(node(b)->position, (Point{50, 50}));
}

TEST_F(History, LinkPreviewsNeverMakeSteps)
{
    DataPatch link;
    link.url = QStringLiteral("https://a.example");
    const QString card = add(NodeType::url, {}, {.data = link});
    const auto steps = h().past().size();
    LinkPreview preview;
    preview.title = QStringLiteral("A");
    store.setLinkPreview(home, card, preview);
    EXPECT_EQ(h().past().size(), steps);
    EXPECT_TRUE(node(card)->dataAs<UrlData>()->preview.has_value());
}

TEST_F(History, AllSnapshotsAndClear)
{
    rename(1);
    rename(2);
    store.undo();
    store.beginGesture();
    EXPECT_EQ(h().allSnapshots().size(), 3u);
    store.clearHistory();
    EXPECT_FALSE(h().gestureOpen());
    EXPECT_FALSE(h().canUndo() || h().canRedo());
    EXPECT_EQ(h().dropped(), 2u);
}

TEST(SnapshotEquality, IgnoresTransientFieldsButNotData)
{
    FixedContext ctx;
    State s = initialState(ctx());
    s = addNode(s, ctx(), s.rootBoardId, NodeType::text, {}).state;
    const Snapshot a = snapshotOf(s);
    const NodeList list = *s.nodesByBoard.find(s.rootBoardId);
    auto changed = [&](auto edit) {
        auto n = std::make_shared<Node>(*list[0]);
        edit(*n);
        return Snapshot{a.boards, a.nodesByBoard.set(s.rootBoardId, list.set(0, n))};
    };
    EXPECT_TRUE(snapshotsEqual(a, changed([](Node& n) { n.selected = !n.selected; })));
    EXPECT_TRUE(snapshotsEqual(a, changed([](Node& n) { n.measured = Size{1, 2}; })));
    EXPECT_TRUE(snapshotsEqual(a, changed([](Node& n) { n.dragging = true; })));
    EXPECT_TRUE(snapshotsEqual(a, changed([](Node&) {})));
    EXPECT_FALSE(snapshotsEqual(a, changed([](Node& n) { n.position.x += 1; })));
    EXPECT_FALSE(snapshotsEqual(a, changed([](Node& n) { n.updatedAt = QStringLiteral("later"); })));
    // A new data record is a change even when it holds the same values.
    EXPECT_FALSE(
        snapshotsEqual(a, changed([](Node& n) { n.data = std::make_shared<const NodeData>(*n.data); })));
    EXPECT_FALSE(snapshotsEqual(a, Snapshot{a.boards, a.nodesByBoard.set(QStringLiteral("x"), NodeList())}));
}

TEST(BoardToShow, WalksBrokenParentsWithoutHanging)
{
    FixedContext ctx;
    State current = initialState(ctx());
    // Column boards whose parents loop: the walk must end and fall back to staying put.
    auto loopA = std::make_shared<Board>(
        Board{QStringLiteral("a"), {}, QStringLiteral("b"), {}, {}, {}, QStringLiteral("column")});
    auto loopB = std::make_shared<Board>(
        Board{QStringLiteral("b"), {}, QStringLiteral("a"), {}, {}, {}, QStringLiteral("column")});
    Snapshot target = snapshotOf(current);
    target.boards = target.boards.set(QStringLiteral("a"), loopA).set(QStringLiteral("b"), loopB);
    target.nodesByBoard = target.nodesByBoard.set(QStringLiteral("a"), NodeList());
    EXPECT_EQ(boardToShow(current, target), current.currentBoardId);

    // The current board missing from the snapshot: show the root.
    current.currentBoardId = QStringLiteral("gone");
    EXPECT_EQ(boardToShow(current, snapshotOf(initialState(ctx()))), current.rootBoardId);
}

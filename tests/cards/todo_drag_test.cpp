#include "todo_fixture.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct TodoDragTest : ::testing::Test, TodoFixture {
    // Presses a row's handle and glides with the button held to a view point.
    void dragItem(TodoView* v, int row, QPoint to, bool letGo = true)
    {
        const QPoint from = handlePoint(v, row);
        hover(from);
        press(from);
        glide(from, to);
        if (letGo)
            release(to);
    }
    QPoint belowRow(TodoView* v, int row, double by) const
    {
        const QRectF r = v->rowRect(row);
        return point(v, QPointF(r.center().x(), r.bottom() - r.height() / 2 + by));
    }
};

} // namespace

TEST_F(TodoDragTest, ReorderingInsideTheCard)
{
    const QString id = addTodo({100, 100}, {{"a"}, {"b"}, {"c"}});
    TodoView* v = todo(id);

    // The second item released just below the third's middle goes to the end: one step.
    dragItem(v, 1, belowRow(v, 2, 6));
    EXPECT_EQ(storedTexts(id), QStringList({"a", "c", "b"}));
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_FALSE(store.state().dropTarget);

    // Over its own place: nothing changes, no step.
    dragItem(v, 1, belowRow(v, 1, 2) + QPoint(-40, 0));
    EXPECT_EQ(storedTexts(id), QStringList({"a", "c", "b"}));
    EXPECT_EQ(undoSteps(), 1u);

    // To the top.
    dragItem(v, 2, point(v, v->rowRect(0).topLeft() + QPointF(40, 2)));
    EXPECT_EQ(storedTexts(id), QStringList({"b", "a", "c"}));
    store.undo();
    EXPECT_EQ(storedTexts(id), QStringList({"a", "c", "b"}));
}

TEST_F(TodoDragTest, TheRowFadesAndAGhostFollowsWhileDragging)
{
    const QString id = addTodo({100, 100}, {{"a"}, {"b"}});
    TodoView* v = todo(id);
    dragItem(v, 0, at({600, 500}), false);
    ASSERT_TRUE(v->itemDrag().dragging());
    ASSERT_NE(v->itemDrag().ghost(), nullptr);
    EXPECT_TRUE(v->itemDrag().ghost()->isVisible());
    release(at({600, 500}));
    EXPECT_EQ(v->itemDrag().ghost(), nullptr);
}

TEST_F(TodoDragTest, TheOnlyItemDraggedOntoTheCanvasBecomesANewChecklist)
{
    const QString id = addTodo({100, 100}, {{"walk", true}});
    TodoView* v = todo(id);
    const TodoItem item = v->items()[0];
    const QPoint from = handlePoint(v, 0);
    const QPoint to = at({500, 400});
    // The grab offset is kept: the new card's corner lands where the row's corner was carried.
    const QPointF rowCorner = v->rowRect(0).topLeft() + QPointF(100, 100);
    const QPointF expected = rowCorner + QPointF(to - from);
    dragItem(v, 0, to);

    const NodeList list = nodesOf(store.state(), home);
    ASSERT_EQ(list.size(), 2u);
    const NodePtr made = list.back();
    ASSERT_EQ(made->type, NodeType::todo);
    EXPECT_EQ(made->dataAs<TodoData>()->items, std::vector<TodoItem>{item});
    EXPECT_NEAR(made->position.x, expected.x(), 1);
    EXPECT_NEAR(made->position.y, expected.y(), 1);
    ASSERT_EQ(stored(id).size(), 1u);
    EXPECT_EQ(stored(id)[0].text, "");
    EXPECT_NE(stored(id)[0].id, item.id);
    EXPECT_EQ(undoSteps(), 1u);

    store.undo();
    EXPECT_EQ(nodesOf(store.state(), home).size(), 1u);
    EXPECT_EQ(stored(id), std::vector<TodoItem>{item});
}

TEST_F(TodoDragTest, AnItemDroppedOnAColumnIsInsertedAtTheBar)
{
    const QString col = addColumn({500, 100}, {"one", "two", "three"});
    const QString id = addTodo({100, 100}, {{"x"}, {"y"}});
    TodoView* v = todo(id);
    const QString column = boardOf(col);
    // Below the middle of the second card: index 2.
    const QPoint target = itemPoint(col, 1, 0.5, 0.8);
    dragItem(v, 1, target, false);
    ASSERT_TRUE(store.state().dropTarget);
    EXPECT_EQ(store.state().dropTarget->index, 2);
    release(target);

    const QStringList ids = idsOn(column);
    ASSERT_EQ(ids.size(), 4);
    const NodePtr made = nodeIn(store.state(), column, ids[2]);
    ASSERT_EQ(made->type, NodeType::todo);
    EXPECT_EQ(textsOf(made->dataAs<TodoData>()->items), QStringList({"y"}));
    EXPECT_EQ(storedTexts(id), QStringList({"x"}));
    EXPECT_FALSE(store.state().dropTarget);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(TodoDragTest, EscapeAndDropsOutsideTheCanvasLeaveTheCardAlone)
{
    const QString id = addTodo({100, 100}, {{"a"}, {"b"}});
    TodoView* v = todo(id);
    const std::vector<TodoItem> before = stored(id);

    dragItem(v, 0, at({600, 500}), false);
    ASSERT_TRUE(v->itemDrag().dragging());
    QTest::keyClick(canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(v->itemDrag().dragging());
    release(at({600, 500}));

    dragItem(v, 0, QPoint(-60, -60));
    EXPECT_EQ(stored(id), before);
    EXPECT_EQ(nodesOf(store.state(), home).size(), 1u);
    EXPECT_FALSE(store.state().dropTarget);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(TodoDragTest, ChecklistsInsideAColumnEditAndToggleInPlace)
{
    const QString col = addColumn({100, 100}, {});
    AddNodeOptions o;
    o.focus = false;
    DataPatch d;
    d.items = itemsOf({{"inside"}, {"second"}});
    o.data = d;
    const QString column = boardOf(col);
    const QString id = store.addNode(column, NodeType::todo, {0, 0}, o);
    store.selectNodes(home, {});
    settle(col);
    ColumnView* c = this->column(col);
    ASSERT_EQ(c->rows().size(), 1u);
    auto* v = dynamic_cast<TodoView*>(c->rows()[0].view);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->cardSize().width(), c->itemWidth());

    click(checkPoint(v, 1));
    const NodePtr n = nodeIn(store.state(), column, id);
    EXPECT_TRUE(n->dataAs<TodoData>()->items[1].done);

    // A click on a row selects the item and edits that row.
    click(textPoint(v, 0));
    QTextEdit* field = editing(v, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(nodeIn(store.state(), column, id)->selected);
    QTest::keyClicks(field, "!");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(textsOf(nodeIn(store.state(), column, id)->dataAs<TodoData>()->items),
              QStringList({"inside!", "", "second"}));
}

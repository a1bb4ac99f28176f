#include "todo_fixture.h"

#include <QAccessible>
#include <QGraphicsScene>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct TodoCardTest : ::testing::Test, TodoFixture {};

QAccessibleInterface* partNamed(TodoView* v, const QString& name, QAccessible::Role role)
{
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(v);
    for (int i = 0; i < card->childCount(); ++i)
        if (QAccessibleInterface* c = card->child(i);
            c && c->role() == role && c->text(QAccessible::Name) == name)
            return c;
    return nullptr;
}

} // namespace

TEST_F(TodoCardTest, NewCardsAreDrawnWithOneEmptyItemAndTheirControlsAreAccessible)
{
    const QString id = addTodo({100, 100}, {});
    TodoView* v = todo(id);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->rowCount(), 1);
    EXPECT_EQ(v->cardSize().width(), TodoView::kDefaultWidth);

    QAccessibleInterface* box = partNamed(v, QStringLiteral("Mark as done"), QAccessible::CheckBox);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->state().checked);
    EXPECT_EQ(box->parent()->object(), v);
    EXPECT_TRUE(box->rect().contains(surface()->mapToGlobal(checkPoint(v, 0))));
    EXPECT_NE(partNamed(v, QStringLiteral("Drag item"), QAccessible::Button), nullptr);
    EXPECT_EQ(partNamed(v, QStringLiteral("Delete done item"), QAccessible::Button), nullptr);

    // Toggling through assistive technology flips the item; the names follow.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(stored(id)[0].done);
    QAccessibleInterface* checked = partNamed(v, QStringLiteral("Mark as not done"), QAccessible::CheckBox);
    ASSERT_NE(checked, nullptr);
    EXPECT_TRUE(checked->state().checked);
    EXPECT_NE(partNamed(v, QStringLiteral("Delete done item"), QAccessible::Button), nullptr);
}

TEST_F(TodoCardTest, CheckBoxClicksFlipDoneOneUndoStepEach)
{
    const QString id = addTodo({100, 100}, {{"milk"}, {"eggs"}});
    TodoView* v = todo(id);
    click(checkPoint(v, 1));
    EXPECT_FALSE(stored(id)[0].done);
    EXPECT_TRUE(stored(id)[1].done);
    EXPECT_EQ(undoSteps(), 1u);
    // A done item is struck through with a delete button beside its handle.
    ASSERT_TRUE(v->deleteRect(1).has_value());
    EXPECT_LT(v->textRect(1).width(), v->textRect(0).width());
    click(checkPoint(v, 1));
    EXPECT_FALSE(stored(id)[1].done);
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_FALSE(v->editedItem());
}

TEST_F(TodoCardTest, EditRequestEditsTheFirstItemWithTheCaretAtItsEnd)
{
    const QString id = addTodo({100, 100}, {{"first"}, {"second"}});
    store.requestFocus(id);
    QTextEdit* field = editing(todo(id), 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), "first");
    EXPECT_EQ(field->textCursor().position(), 5);
    EXPECT_FALSE(store.state().focusNodeId);
}

TEST_F(TodoCardTest, EnterInsertsAnEmptyItemAfterThisOneWithoutSplittingIt)
{
    const QString id = addTodo({100, 100}, {{"abcd"}, {"last"}});
    TodoView* v = todo(id);
    store.requestFocus(id);
    QTextEdit* field = editing(v, 0);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(storedTexts(id), QStringList({"abcd", "", "last"}));
    EXPECT_EQ(undoSteps(), 1u);
    QTextEdit* next = editing(v, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->textCursor().position(), 0);
}

TEST_F(TodoCardTest, ShiftEnterIsALineFeedAndTheRowGrows)
{
    const QString id = addTodo({100, 100}, {{"one"}});
    TodoView* v = todo(id);
    const double before = v->cardSize().height();
    store.requestFocus(id);
    QTextEdit* field = editing(v, 0);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, "two");
    EXPECT_EQ(v->items()[0].text, "one\ntwo");
    EXPECT_EQ(v->rowCount(), 1);
    EXPECT_EQ(v->cardSize().height(), before + TodoView::kLineHeight);
    EXPECT_GE(field->height(), 2 * TodoView::kLineHeight);
    // Typing alone reaches no store.
    EXPECT_EQ(storedTexts(id), QStringList({"one"}));
}

TEST_F(TodoCardTest, BackspaceInAnEmptyItemRemovesItAndEditsItsNeighbour)
{
    struct Case {
        int row;
        QStringList after;
        int editedRow;
        int caret;
    };
    const Case cases[] = {
        {1, {"abc", "xyz"}, 0, 3}, // the one above, caret at its end
        {0, {"abc", "xyz"}, 0, 3}, // the first: the one below
    };
    for (const Case& c : cases) {
        const QString id = c.row == 1 ? addTodo({100, 100}, {{"abc"}, {""}, {"xyz"}})
                                      : addTodo({500, 100}, {{""}, {"abc"}, {"xyz"}});
        TodoView* v = todo(id);
        v->editItem(v->items()[size_t(c.row)].id, TodoView::Caret::end);
        QTextEdit* field = editing(v, c.row);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(storedTexts(id), c.after);
        QTextEdit* now = editing(v, c.editedRow);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->toPlainText(), "abc");
        EXPECT_EQ(now->textCursor().position(), c.caret);
        QTest::keyClick(now, Qt::Key_Escape);
        waitUntil([&] { return !v->editedItem(); }, 1000);
    }

    // The only item, empty: nothing happens.
    const QString lone = addTodo({100, 400}, {});
    store.requestFocus(lone);
    QTextEdit* field = editing(todo(lone), 0);
    const size_t steps = undoSteps();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(stored(lone).size(), 1u);
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_TRUE(todo(lone)->editedItem());
}

TEST_F(TodoCardTest, ArrowKeysWalkTheItemsOnlyFromTheFieldsEnds)
{
    const QString id = addTodo({100, 100}, {{"top"}, {"bottom"}});
    TodoView* v = todo(id);
    v->editItem(v->items()[0].id, TodoView::Caret::start);
    QTextEdit* field = editing(v, 0);

    // Up at the start of the first item: nothing.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(v->editedItem(), v->items()[0].id);
    // With a selection the keys stay inside the field.
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(field->textCursor().hasSelection());
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(v->editedItem(), v->items()[0].id);
    // Down at the end goes to the next item's start; Up at its start back to the end above.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Down);
    QTextEdit* second = editing(v, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->textCursor().position(), 0);
    // Down at the end of the last: nothing.
    QTest::keyClick(second, Qt::Key_End);
    QTest::keyClick(second, Qt::Key_Down);
    EXPECT_EQ(v->editedItem(), v->items()[1].id);
    QTest::keyClick(second, Qt::Key_Home);
    QTest::keyClick(second, Qt::Key_Up);
    QTextEdit* first = editing(v, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textCursor().position(), 3);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(TodoCardTest, AddButtonFocusesAnEmptyLastItemInsteadOfAddingOne)
{
    const QString id = addTodo({100, 100}, {{"a"}, {""}});
    TodoView* v = todo(id);
    click(addPoint(v));
    ASSERT_NE(editing(v, 1), nullptr);
    EXPECT_EQ(stored(id).size(), 2u);
    EXPECT_EQ(undoSteps(), 0u);

    QTest::keyClicks(v->editor(), "b");
    click(addPoint(v));
    EXPECT_EQ(storedTexts(id), QStringList({"a", "b", ""}));
    QTextEdit* added = editing(v, 2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->textCursor().position(), 0);
}

TEST_F(TodoCardTest, DeletingDoneItemsNeverLeavesTheListEmpty)
{
    const QString id = addTodo({100, 100}, {{"keep"}, {"gone", true}});
    TodoView* v = todo(id);
    ASSERT_FALSE(v->deleteRect(0));
    hover(textPoint(v, 1));
    EXPECT_EQ(v->hoveredRow(), 1);
    click(point(v, v->deleteRect(1)->center()));
    EXPECT_EQ(storedTexts(id), QStringList({"keep"}));

    const QString only = addTodo({500, 100}, {{"done", true}});
    TodoView* w = todo(only);
    const QString before = w->items()[0].id;
    click(point(w, w->deleteRect(0)->center()));
    ASSERT_EQ(stored(only).size(), 1u);
    EXPECT_NE(stored(only)[0].id, before);
    EXPECT_EQ(stored(only)[0].text, "");
    EXPECT_FALSE(stored(only)[0].done);
}

TEST_F(TodoCardTest, TypingThenClickingElsewhereCommitsOnceAndUndoRestoresTheText)
{
    const QString id = addTodo({100, 100}, {{"old"}});
    TodoView* v = todo(id);
    click(textPoint(v, 0));
    QTextEdit* field = editing(v, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textCursor().position(), 3);
    QTest::keyClicks(field, " text");
    EXPECT_EQ(storedTexts(id), QStringList({"old"}));

    click(at({700, 600}));
    waitUntil([&] { return !v->editedItem(); }, 1000);
    EXPECT_FALSE(v->editedItem());
    EXPECT_EQ(storedTexts(id), QStringList({"old text"}));
    EXPECT_EQ(undoSteps(), 1u);

    store.undo();
    EXPECT_EQ(storedTexts(id), QStringList({"old"}));
    EXPECT_EQ(textsOf(v->items()), QStringList({"old"}));
}

TEST_F(TodoCardTest, EscapeLeavesTheFieldAndAnUnchangedTextRecordsNothing)
{
    const QString id = addTodo({100, 100}, {{"same"}});
    TodoView* v = todo(id);
    store.requestFocus(id);
    QTest::keyClick(editing(v, 0), Qt::Key_Escape);
    waitUntil([&] { return !v->editedItem(); }, 1000);
    EXPECT_FALSE(v->editedItem());
    EXPECT_EQ(undoSteps(), 0u);

    store.requestFocus(id);
    QTextEdit* field = editing(v, 0);
    QTest::keyClicks(field, "!");
    QTest::keyClick(field, Qt::Key_Escape);
    waitUntil([&] { return !v->editedItem(); }, 1000);
    EXPECT_EQ(storedTexts(id), QStringList({"same!"}));
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(TodoCardTest, OnlyAClickEditsARowADragMovesTheCard)
{
    const QString id = addTodo({100, 100}, {{"row"}});
    TodoView* v = todo(id);
    const QPoint p = textPoint(v, 0);
    drag(p, p + QPoint(30, 0));
    spin(50);
    EXPECT_FALSE(v->editedItem());
    EXPECT_EQ(node(id)->position.x, 130);
    click(textPoint(v, 0));
    EXPECT_NE(editing(v, 0), nullptr);
}

TEST_F(TodoCardTest, TextTypedBeforeTheCardGoesIsKept)
{
    const QString id = addTodo({100, 100}, {{"draft"}});
    const QString other = add(NodeType::board, {600, 100});
    const QString otherBoard = node(other)->dataAs<BoardData>()->boardId;
    store.requestFocus(id);
    QTest::keyClicks(editing(todo(id), 0), " kept");
    store.switchBoard(otherBoard);
    waitUntil([&] { return storedTexts(id) == QStringList({"draft kept"}); }, 1000);
    EXPECT_EQ(storedTexts(id), QStringList({"draft kept"}));
}

TEST_F(TodoCardTest, WidthHandlesStopAt140)
{
    const QString id = addTodo({100, 100}, {{"narrow"}});
    store.selectNodes(home, {id});
    TodoView* v = todo(id);
    ASSERT_NE(v->handles(), nullptr);
    const QPoint right = point(v, QPointF(v->cardSize().width(), v->cardSize().height() / 2));
    drag(right, right - QPoint(200, 0));
    EXPECT_EQ(node(id)->width.value_or(0), TodoView::kMinWidth);
    EXPECT_EQ(v->cardSize().width(), TodoView::kMinWidth);
    EXPECT_EQ(undoSteps(), 1u);
}

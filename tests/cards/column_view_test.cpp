#include "column_fixture.h"
#include "common/test_util.h"

#include "cards/board/board_color_toolbar.h"
#include "cards/board/board_tile_view.h"
#include "cards/column/column_buttons.h"
#include "cards/note/text_card_view.h"
#include "cards/note/title_view.h"
#include "cards/shell/resize_handles.h"
#include "cards/todo/todo_view.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

TEST(ColumnView, CountsItemsAndLaysThemOutAtTheColumnWidth)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {});
    ColumnView* view = f.column(col);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->nameText(), QStringLiteral("New column"));
    EXPECT_EQ(view->countText(), QStringLiteral("0 cards"));
    EXPECT_FALSE(view->emptyBoxRect().isEmpty());
    EXPECT_DOUBLE_EQ(view->emptyBoxRect().height(), ColumnView::kEmptyHeight);
    EXPECT_TRUE(view->addNoteButton()->isVisible()) << "always offered in an empty column";

    const QString board = f.boardOf(col);
    AddNodeOptions o;
    o.focus = false;
    const QString note = f.store.addNode(board, NodeType::text, {0, 0}, o);
    EXPECT_EQ(view->countText(), QStringLiteral("1 card"));
    const QString title = f.store.addNode(board, NodeType::title, {0, 0}, o);
    f.store.resizeNode(board, title, {std::nullopt, std::optional<double>(140.0), std::nullopt});
    f.store.rotateTitle(board, title, 90);
    const QString tile = f.store.addNode(board, NodeType::board, {0, 0}, o);
    const QString todo = f.store.addNode(board, NodeType::todo, {0, 0}, o);
    EXPECT_EQ(view->countText(), QStringLiteral("4 cards"));
    EXPECT_TRUE(view->emptyBoxRect().isEmpty());

    ASSERT_EQ(view->rows().size(), 4u);
    const auto& rows = view->rows();
    for (const auto& r : rows) {
        if (r.view) {
            EXPECT_DOUBLE_EQ(r.view->cardSize().width(), 300 - 24) << r.id.toStdString();
        }
    }
    // Items stand 8 px apart, in stored order.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_DOUBLE_EQ(rows[i].top, rows[i - 1].top + rows[i - 1].height + ColumnView::kItemGap);
    EXPECT_EQ(rows[0].id, note);
    // A title stands upright, its stored height its minimum; a tile is 112 high, no colour button.
    auto* titleView = dynamic_cast<TitleView*>(rows[1].view);
    ASSERT_TRUE(titleView);
    EXPECT_EQ(titleView->rotation(), 0);
    EXPECT_GE(titleView->cardSize().height(), *nodeIn(f.store.state(), board, title)->height);
    auto* tileView = dynamic_cast<BoardTileView*>(rows[2].view);
    ASSERT_TRUE(tileView);
    EXPECT_DOUBLE_EQ(tileView->cardSize().height(), ColumnView::kBoardTileHeight);
    EXPECT_FALSE(tileView->wantsPointerAt(tileView->colorButtonRect().center()));
    // A to-do list is drawn by its own view, as tall as its rows.
    EXPECT_EQ(rows[3].id, todo);
    ASSERT_TRUE(dynamic_cast<TodoView*>(rows[3].view));
    EXPECT_DOUBLE_EQ(rows[3].height, rows[3].view->cardSize().height());
    EXPECT_DOUBLE_EQ(rows[3].top, rows[2].top + rows[2].height + ColumnView::kItemGap);
    EXPECT_EQ(view->childIdAt(view->rowRect(2).center()), tile);
    EXPECT_EQ(ColumnView::countLabel(12), QStringLiteral("12 cards"));
}

// A column whose board record is gone names itself "Missing column" and offers no renaming,
// colour or new notes.
TEST(ColumnView, MissingBoard)
{
    ColumnFixture f;
    const QString col = f.addMissingColumn({100, 100});
    ColumnView* view = f.column(col);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->boardExists());
    EXPECT_EQ(view->nameText(), QStringLiteral("Missing column"));
    const QPoint header = f.cardPoint(col, {150, 30});
    QMouseEvent hover(QEvent::MouseMove, QPointF(header), f.surface()->mapToGlobal(QPointF(header)),
                      Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(f.surface(), &hover);
    EXPECT_TRUE(view->collapseButton()->isVisible());
    EXPECT_FALSE(view->colorButton()->isVisible());
    EXPECT_FALSE(view->renameButton()->isVisible());
    EXPECT_FALSE(view->addNoteButton()->isVisible());
    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, header);
    EXPECT_FALSE(view->renaming());
}

// The width handles: never narrower than 220, items always 24 px narrower, one undo step.
TEST(ColumnView, WidthHandlesKeepTheMinimum)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b"});
    ColumnView* view = f.column(col);
    f.store.selectNodes(f.home, {col});
    ASSERT_TRUE(view->handles());
    ASSERT_TRUE(view->handles()->isVisible());
    const size_t steps = f.undoSteps();
    const double h = view->cardSize().height();
    // The right handle dragged far to the left.
    QPoint from = f.at({100 + 300, 100 + h / 2});
    f.drag(from, from - QPoint(250, 0));
    EXPECT_DOUBLE_EQ(*f.node(col)->width, ColumnView::kMinWidth);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    for (const auto& r : view->rows())
        EXPECT_DOUBLE_EQ(r.view->cardSize().width(), ColumnView::kMinWidth - 24);
    // And wider again from the left edge.
    from = f.at({100, 100 + view->cardSize().height() / 2});
    f.drag(from, from - QPoint(80, 0));
    EXPECT_DOUBLE_EQ(*f.node(col)->width, 300);
    EXPECT_DOUBLE_EQ(f.node(col)->position.x, 20);
    for (const auto& r : view->rows())
        EXPECT_DOUBLE_EQ(r.view->cardSize().width(), 276);
}

// Double click on the header, Enter, Escape and leaving the field; blank names.
TEST(ColumnView, RenamesInPlace)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a"});
    ColumnView* view = f.column(col);
    const QString board = f.boardOf(col);
    auto name = [&] { return (*f.store.state().boards.find(board))->name; };

    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, f.cardPoint(col, {40, 30}));
    ASSERT_TRUE(view->renaming());
    QLineEdit* field = view->nameField();
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Column title"));
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 1000));
    EXPECT_EQ(field->selectedText(), QStringLiteral("New column"));
    field->setText(QStringLiteral("  Doing  "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->renaming(); }, 1000));
    EXPECT_EQ(name(), QStringLiteral("Doing"));

    // Escape keeps the old name; blank text becomes "Untitled board".
    view->startRenaming();
    view->nameField()->setText(QStringLiteral("Nope"));
    QTest::keyClick(view->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !view->renaming(); }, 1000));
    EXPECT_EQ(name(), QStringLiteral("Doing"));
    view->startRenaming();
    ASSERT_TRUE(waitUntil([&] { return view->nameField()->hasFocus(); }, 1000));
    view->nameField()->setText(QStringLiteral("   "));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at({700, 600})); // leaving the field commits
    ASSERT_TRUE(waitUntil([&] { return !view->renaming(); }, 1000));
    EXPECT_EQ(name(), QStringLiteral("Untitled board"));

    // Double clicks on the header's buttons stay with the buttons.
    const QPoint corner = f.at(view->mapToScene(view->headerRect().topRight() + QPointF(-10, 10)));
    QMouseEvent hover(QEvent::MouseMove, QPointF(corner), f.surface()->mapToGlobal(QPointF(corner)),
                      Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(f.surface(), &hover);
    ASSERT_TRUE(view->collapseButton()->isVisible());
    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, corner);
    EXPECT_FALSE(view->renaming());
}

// A new column starts in its name field; the request is taken once.
TEST(ColumnView, NewColumnStartsRenaming)
{
    ColumnFixture f;
    const QString col = f.store.addNode(f.home, NodeType::column, {100, 100});
    ColumnView* view = f.column(col);
    ASSERT_TRUE(waitUntil([&] { return view->renaming() && view->nameField()->hasFocus(); }, 1000));
    EXPECT_FALSE(f.store.state().focusNodeId);
}

TEST(ColumnView, CollapsesAddsNotesAndColors)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b"});
    ColumnView* view = f.column(col);
    const QString board = f.boardOf(col);
    const double open = view->cardSize().height();

    // The header buttons, by their accessible names and tooltips.
    EXPECT_EQ(view->collapseButton()->accessibleName(), QStringLiteral("Collapse column"));
    EXPECT_EQ(view->collapseButton()->toolTip(), QStringLiteral("Collapse"));
    EXPECT_EQ(view->colorButton()->accessibleName(), QStringLiteral("Column colour"));
    EXPECT_EQ(view->colorButton()->toolTip(), QStringLiteral("Colour"));
    EXPECT_EQ(view->renameButton()->accessibleName(), QStringLiteral("Rename column"));
    EXPECT_EQ(view->renameButton()->toolTip(), QStringLiteral("Rename"));

    const size_t steps = f.undoSteps();
    view->collapseButton()->click();
    EXPECT_TRUE(f.node(col)->dataAs<ColumnData>()->collapsed.value_or(false));
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_TRUE(view->rows().empty());
    EXPECT_LT(view->cardSize().height(), open - 100);
    EXPECT_EQ(view->collapseButton()->accessibleName(), QStringLiteral("Expand column"));
    EXPECT_EQ(view->collapseButton()->toolTip(), QStringLiteral("Expand"));
    EXPECT_TRUE(view->collapseButton()->isVisible()) << "always shown while collapsed";
    EXPECT_FALSE(view->addNoteButton()->isVisible());
    EXPECT_EQ(view->countText(), QStringLiteral("2 cards"));
    view->collapseButton()->click();
    EXPECT_EQ(view->rows().size(), 2u);
    EXPECT_DOUBLE_EQ(view->cardSize().height(), open);

    // "Add a note": a note at the end, selected and asked to edit.
    view->addNoteButton()->click();
    const QStringList ids = f.idsOn(board);
    ASSERT_EQ(ids.size(), 3);
    const NodePtr added = nodeIn(f.store.state(), board, ids.last());
    EXPECT_EQ(added->type, NodeType::text);
    EXPECT_TRUE(added->selected);
    auto* note = dynamic_cast<TextCardView*>(view->shownCardView(ids.last()));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isEditing());
    EXPECT_FALSE(f.store.state().focusNodeId);

    // "Column colour" selects the column and opens "Column style"; a swatch colours its board.
    view->colorButton()->click();
    EXPECT_TRUE(f.node(col)->selected);
    ASSERT_TRUE(view->colorToolbar());
    EXPECT_EQ(view->colorToolbar()->accessibleName(), QStringLiteral("Column style"));
    EXPECT_TRUE(f.canvas->isToolbarShown(view->colorToolbar()));
    EXPECT_TRUE(view->colorButton()->isActive());
    ColorSwatch* swatch = view->colorToolbar()->colors()->swatches().at(1);
    swatch->click();
    EXPECT_EQ((*f.store.state().boards.find(board))->color, swatch->value());
    EXPECT_TRUE(swatch->isChecked());
    view->colorToolbar()->noColorButton()->click();
    EXPECT_FALSE((*f.store.state().boards.find(board))->color);
    view->colorButton()->click();
    EXPECT_FALSE(f.canvas->isToolbarShown(view->colorToolbar()));
}

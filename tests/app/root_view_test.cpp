#include "common/test_util.h"

#include "app/header_bar.h"
#include "app/root_view.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QApplication>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;
using namespace pinora::test;

namespace {

// Boards made through board cards: each new board opens from the one before.
struct RootFixture {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    NoticeStore notices;
    std::unique_ptr<RootView> root;
    QString home = store.state().rootBoardId;

    RootFixture() { registerCardViews(registry); }

    QString addBoard(const QString& parent, const QString& name)
    {
        AddNodeOptions o;
        o.focus = false;
        const QString card = store.addNode(parent, NodeType::board, {0, 0}, o);
        const QString id = findNode(store.state(), parent, card)->node->dataAs<BoardData>()->boardId;
        store.renameBoard(id, name);
        return id;
    }
    void show()
    {
        root = std::make_unique<RootView>(store, registry, theme, notices);
        root->resize(1000, 700);
        root->show();
        QApplication::setActiveWindow(root.get());
    }
    QString current() const { return store.state().currentBoardId; }
    QStringList entries() const
    {
        QStringList out;
        for (const auto& e : root->history().entries()) {
            if (std::holds_alternative<NavigationHistory::Guard>(e))
                out << QStringLiteral("guard");
            else if (const auto* b = std::get_if<NavigationHistory::BoardEntry>(&e))
                out << b->boardId;
            else
                out << QString();
        }
        return out;
    }
    void key(QWidget* target, Qt::Key k) const { QTest::keyClick(target, k, RootView::commandModifier()); }
    void sideButton(Qt::MouseButton button) const
    {
        QWidget* w = root->canvas().viewport();
        QTest::mousePress(w, button, {}, {500, 400});
        QTest::mouseRelease(w, button, {}, {500, 400});
    }
};

} // namespace

TEST(Navigation, FirstStartHasAGuardAndHomeAndBackStaysHome)
{
    RootFixture f;
    f.show();
    EXPECT_EQ(f.entries(), (QStringList{QStringLiteral("guard"), f.home}));
    f.sideButton(Qt::BackButton);
    EXPECT_EQ(f.current(), f.home);
    EXPECT_EQ(f.root->history().index(), 1);
    // Seeding again (a reload) adds nothing.
    f.root->navigation().seed();
    EXPECT_EQ(f.root->history().size(), 2);
}

TEST(Navigation, StartingThreeLevelsDownBackClimbsToTheRoot)
{
    RootFixture f;
    const QString a = f.addBoard(f.home, QStringLiteral("A"));
    const QString b = f.addBoard(a, QStringLiteral("B"));
    const QString c = f.addBoard(b, QStringLiteral("C"));
    f.store.switchBoard(c);
    f.show();
    EXPECT_EQ(f.entries(), (QStringList{QStringLiteral("guard"), f.home, a, b, c}));
    for (const QString& expected : {b, a, f.home, f.home}) {
        f.sideButton(Qt::BackButton);
        EXPECT_EQ(f.current(), expected);
    }
    f.sideButton(Qt::ForwardButton);
    EXPECT_EQ(f.current(), a);
}

TEST(Navigation, CommandBracketsStepUnlessInATextField)
{
    RootFixture f;
    const QString a = f.addBoard(f.home, QStringLiteral("A"));
    f.show();
    f.store.switchBoard(a);
    EXPECT_EQ(f.root->history().size(), 3) << "opening a board adds one entry";

    QWidget* canvas = f.root->canvas().viewport();
    f.root->canvas().setFocus();
    f.key(canvas, Qt::Key_BracketLeft);
    EXPECT_EQ(f.current(), f.home);
    f.key(canvas, Qt::Key_BracketRight);
    EXPECT_EQ(f.current(), a);
    EXPECT_EQ(f.root->history().size(), 3) << "forward adds no entry";

    // Inside a text field the key is the field's.
    HeaderBar& header = f.root->header();
    QTest::mouseClick(header.nameField()->display(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return header.nameField()->field()->hasFocus(); }, 1000));
    f.key(header.nameField()->field(), Qt::Key_BracketLeft);
    EXPECT_EQ(f.current(), a);
    // With Alt as well nothing happens either.
    f.root->canvas().setFocus();
    QTest::keyClick(canvas, Qt::Key_BracketLeft, RootView::commandModifier() | Qt::AltModifier);
    EXPECT_EQ(f.current(), a);
}

TEST(Navigation, ForwardOntoADeletedBoardKeepsTheCurrentBoardAndRewritesTheEntry)
{
    RootFixture f;
    const QString a = f.addBoard(f.home, QStringLiteral("A"));
    f.show();
    f.store.switchBoard(a);
    f.sideButton(Qt::BackButton);
    ASSERT_EQ(f.current(), f.home);
    f.store.deleteNodes(f.home, {nodesOf(f.store.state(), f.home)[0]->id});
    ASSERT_FALSE(f.store.state().boards.contains(a));
    f.sideButton(Qt::ForwardButton);
    EXPECT_EQ(f.current(), f.home);
    EXPECT_EQ(f.entries().back(), f.home);
}

TEST(Header, ChainBackButtonCrumbsAndTheirDropMarkers)
{
    RootFixture f;
    f.show();
    HeaderBar& header = f.root->header();
    EXPECT_FALSE(header.backButton()->isVisible()) << "root: no back button";
    EXPECT_TRUE(header.crumbs().isEmpty());

    const QString a = f.addBoard(f.home, QStringLiteral("Projects"));
    // A column on A holding a board card: the column is skipped.
    AddNodeOptions o;
    o.focus = false;
    const QString column = f.store.addNode(a, NodeType::column, {0, 0}, o);
    const QString columnBoard = findNode(f.store.state(), a, column)->node->dataAs<ColumnData>()->boardId;
    const QString inner = f.addBoard(columnBoard, QStringLiteral("Inner"));
    f.store.switchBoard(inner);
    ASSERT_EQ(f.current(), inner);
    ASSERT_EQ(header.crumbs().size(), 2);
    EXPECT_EQ(header.crumbs()[0]->text(), QStringLiteral("Home"));
    EXPECT_EQ(header.crumbs()[1]->text(), QStringLiteral("Projects"));
    EXPECT_TRUE(header.backButton()->isVisible());
    EXPECT_EQ(header.backButton()->toolTip(), QStringLiteral("Back to Projects"));
    EXPECT_EQ(header.backButton()->property(kDropBoardIdProperty).toString(), a);
    EXPECT_EQ(header.crumbs()[0]->property(kDropBoardIdProperty).toString(), f.home);
    EXPECT_EQ(header.dropBoardIdAt(header.crumbs()[1]->geometry().center() +
                                   header.crumbs()[1]->parentWidget()->pos()),
              a);
    EXPECT_TRUE(header.dropBoardIdAt(header.nameField()->geometry().center()).isEmpty());

    // A rename up the chain shows at once; the drop target highlights its crumb.
    f.store.renameBoard(a, QStringLiteral("Work"));
    EXPECT_EQ(header.crumbs()[1]->text(), QStringLiteral("Work"));
    f.store.setDropTarget(DropTarget{a, {}, std::nullopt});
    EXPECT_TRUE(header.crumbs()[1]->property("dropTarget").toBool());
    EXPECT_TRUE(header.backButton()->property("dropTarget").toBool());
    EXPECT_FALSE(header.crumbs()[0]->property("dropTarget").toBool());

    QTest::mouseClick(header.backButton(), Qt::LeftButton);
    EXPECT_EQ(f.current(), a);
}

TEST(Header, BrokenParentLinksStillRender)
{
    RootFixture f;
    const QString a = f.addBoard(f.home, QStringLiteral("A"));
    const QString b = f.addBoard(a, QStringLiteral("B"));
    f.store.switchBoard(b);
    // A gap: A's parent names no board. Then a cycle: A's parent is B.
    State s = f.store.state();
    auto gapA = std::make_shared<Board>(**s.boards.find(a));
    gapA->parentBoardId = QStringLiteral("gone");
    s.boards = s.boards.set(a, gapA);
    f.store.replaceState(s);
    f.show();
    HeaderBar& header = f.root->header();
    ASSERT_EQ(header.crumbs().size(), 1);
    EXPECT_EQ(header.crumbs()[0]->text(), QStringLiteral("A"));

    s = f.store.state();
    auto loopA = std::make_shared<Board>(**s.boards.find(a));
    loopA->parentBoardId = b;
    s.boards = s.boards.set(a, loopA);
    f.store.replaceState(s);
    // The walk stops at the first repeated id: B's parent A, A's parent B, then A again.
    EXPECT_TRUE(header.isVisible());
    ASSERT_EQ(header.crumbs().size(), 2);
    EXPECT_EQ(header.crumbs()[0]->text(), QStringLiteral("B"));
    EXPECT_EQ(header.crumbs()[1]->text(), QStringLiteral("A"));
}

TEST(Header, BoardNameFieldRenamesCancelsAndUndoFollows)
{
    RootFixture f;
    f.show();
    HeaderBar& header = f.root->header();
    BoardNameField* name = header.nameField();
    auto boardName = [&] { return (*f.store.state().boards.find(f.home))->name; };
    EXPECT_FALSE(header.undoButton()->isEnabled());
    EXPECT_FALSE(header.redoButton()->isEnabled());

    auto edit = [&](const QString& text, Qt::Key end) {
        QTest::mouseClick(name->display(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return name->field()->hasFocus(); }, 1000));
        EXPECT_EQ(name->field()->selectedText(), boardName()) << "opens with all text selected";
        QTest::keyClicks(name->field(), text);
        QTest::keyClick(name->field(), end);
    };
    edit(QStringLiteral("Escaped"), Qt::Key_Escape);
    EXPECT_EQ(boardName(), QStringLiteral("Home"));
    EXPECT_FALSE(name->editing());

    // The same name records nothing.
    edit(QStringLiteral("Home"), Qt::Key_Return);
    EXPECT_FALSE(header.undoButton()->isEnabled());

    edit(QStringLiteral("   "), Qt::Key_Return);
    EXPECT_EQ(boardName(), QStringLiteral("Untitled board"));
    EXPECT_EQ(name->display()->text(), QStringLiteral("Untitled board"));
    EXPECT_TRUE(header.undoButton()->isEnabled());

    QTest::mouseClick(header.undoButton(), Qt::LeftButton);
    EXPECT_EQ(boardName(), QStringLiteral("Home"));
    EXPECT_TRUE(header.redoButton()->isEnabled());

    // Clicking elsewhere commits what was typed.
    QTest::mouseClick(name->display(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return name->field()->hasFocus(); }, 1000));
    QTest::keyClicks(name->field(), QStringLiteral("Garden"));
    f.root->canvas().setFocus();
    EXPECT_EQ(boardName(), QStringLiteral("Garden"));
}

TEST(RootView, CanvasColorRecolorsTheWindowAtOnce)
{
    RootFixture f;
    f.show();
    f.theme.setCanvasBackground(QStringLiteral("#ffffff"));
    const QImage img = f.root->grab().toImage();
    // Header backdrop is the canvas colour at 85% over the canvas; the canvas below.
    EXPECT_EQ(img.pixelColor(500, 600).name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(img.pixelColor(600, 10).name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(f.root->canvas().liveViewport(), (Viewport{0, 0, 1}));
}

TEST(Navigation, SwipesLeftGoBackRightGoForwardVerticalDoNothing)
{
    RootFixture f;
    const QString a = f.addBoard(f.home, QStringLiteral("A"));
    const QString b = f.addBoard(a, QStringLiteral("B"));
    f.store.switchBoard(b);
    f.show();
    auto swipe = [&](double angle) {
        QNativeGestureEvent event(Qt::SwipeNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                  {500, 400}, {500, 400}, {500, 400}, angle, {}, 0);
        QApplication::sendEvent(f.root->canvas().viewport(), &event);
    };
    const struct {
        double angle;
        QString expected;
    } steps[] = {{180, a}, {90, a}, {270, a}, {180, f.home}, {0, a}, {360, b}, {-90, b}};
    for (const auto& step : steps) {
        swipe(step.angle);
        EXPECT_EQ(f.current(), step.expected) << "after a swipe at " << step.angle;
    }
}

#include "common/test_util.h"
#include "search/search_fixture.h"

#include "app/dialog_button.h"
#include "app/header_bar.h"
#include "app/root_view.h"
#include "app/search_panel.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;
using namespace pinora::test;

namespace {

// Home > Projects (coloured) with a note and the column "Sprint" holding a note; recently
// viewed: Projects, Home.
State document()
{
    SearchDoc d;
    d.board("projects", "Projects", "home", false, kEarly, "#a97cf6");
    d.boardCard("home", "toProjects", "projects");
    d.board("sprint", "Sprint", "projects", true);
    d.column("projects", "sprintCard", "sprint");
    d.note("projects", "plan", "<p>Road map for the year</p>", "2024-05-01T00:00:00.000Z");
    d.note("sprint", "task", "<p>Map of the road</p>", "2024-06-01T00:00:00.000Z");
    d.note("home", "hello", "<p>Hello road</p>", "2024-04-01T00:00:00.000Z");
    d.s.recentBoardIds = {"projects", "home"};
    return d.s;
}

// Sees every key press in the window before the window's own shortcuts do.
struct KeySpy : QObject {
    QList<int> keys;
    KeySpy() { qApp->installEventFilter(this); }
    ~KeySpy() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(e)->key();
        return false;
    }
};

struct PanelFixture {
    BoardStore store{document()};
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    NoticeStore notices;
    StyleClipboard styles;
    std::unique_ptr<RootView> root;

    explicit PanelFixture(QSize size = {1000, 700})
    {
        registerCardViews(registry);
        root = std::make_unique<RootView>(store, registry, theme, notices);
        new KeyboardShortcuts(store, styles, root.get());
        root->resize(size);
        root->show();
        QApplication::setActiveWindow(root.get());
        root->canvas().setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
    }
    SearchPanel& panel() const { return root->searchPanel(); }
    DialogButton* button() const { return root->header().searchButton(); }
    QListView* list() const { return panel().list(); }
    void type(const QString& text) const { QTest::keyClicks(panel().field(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : root.get();
        QTest::keyClick(target, k, m);
    }
    QPoint rowCenter(int row) const { return list()->visualRect(list()->model()->index(row, 0)).center(); }
    QStringList hitIds() const
    {
        QStringList out;
        for (const SearchHit& h : panel().hits())
            out << (h.nodeId.isEmpty() ? h.boardId : h.nodeId);
        return out;
    }
    bool expandedToAssistiveTechnology() const
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button());
        EXPECT_TRUE(a && a->state().hasPopup);
        return a && a->state().expanded;
    }
};

} // namespace

TEST(SearchPanel, ButtonTogglesAndAPressOutsideCloses)
{
    PanelFixture f;
    EXPECT_EQ(f.button()->accessibleName(), "Search");
    EXPECT_TRUE(f.button()->toolTip().startsWith("Search "));
    EXPECT_FALSE(f.expandedToAssistiveTechnology());

    QTest::mouseClick(f.button(), Qt::LeftButton);
    ASSERT_TRUE(f.panel().isOpen());
    EXPECT_TRUE(f.expandedToAssistiveTechnology());
    EXPECT_TRUE(f.panel().field()->hasFocus());
    // The empty query lists the recently viewed boards under their heading.
    EXPECT_TRUE(f.panel().heading()->isVisible());
    EXPECT_EQ(f.list()->accessibleName(), "Recently viewed");
    EXPECT_EQ(f.hitIds(), QStringList({"projects", "home"}));
    EXPECT_EQ(f.panel().activeRow(), 0);

    QTest::mouseClick(f.button(), Qt::LeftButton);
    EXPECT_FALSE(f.panel().isOpen());
    EXPECT_FALSE(f.expandedToAssistiveTechnology());

    QTest::mouseClick(f.button(), Qt::LeftButton);
    ASSERT_TRUE(f.panel().isOpen());
    // A press inside the panel keeps it; one on the canvas closes it.
    QTest::mouseClick(f.panel().field(), Qt::LeftButton);
    EXPECT_TRUE(f.panel().isOpen());
    QTest::mouseClick(f.root->canvas().viewport(), Qt::LeftButton, {}, {500, 500});
    EXPECT_FALSE(f.panel().isOpen());
}

TEST(SearchPanel, SitsUnderTheButtonWithinTheWindow)
{
    for (const QSize size : {QSize(1000, 700), QSize(400, 300)}) {
        PanelFixture f(size);
        f.key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(f.panel().isOpen());
        f.type("o"); // enough rows to fill any height
        const QRect button(f.button()->mapTo(f.root.get(), QPoint()), f.button()->size());
        const QRect panel = f.panel().geometry();
        EXPECT_EQ(panel.top(), button.bottom() + 1 + 6);
        EXPECT_EQ(panel.right(), std::min(button.right(), size.width() - 7));
        EXPECT_EQ(panel.width(), std::min(420, size.width() - 12));
        EXPECT_LE(panel.height(),
                  std::min(int(size.height() * 0.6), size.height() - (button.bottom() + 1 + 12)));
    }
}

TEST(SearchPanel, KeysMoveTheActiveRowAndOpenIt)
{
    PanelFixture f;
    f.key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(f.panel().isOpen());
    f.type("  ROAD ");
    // The note that starts with the word, then those that hold it, latest first.
    ASSERT_EQ(f.hitIds(), QStringList({"plan", "task", "hello"}));
    EXPECT_EQ(f.list()->accessibleName(), "Results");
    EXPECT_FALSE(f.panel().heading()->isVisible());

    struct Step {
        Qt::Key key;
        int active;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 0}, {Qt::Key_Up, 2}, {Qt::Key_Up, 1}};
    for (const Step& s : steps) {
        f.key(s.key);
        EXPECT_EQ(f.panel().activeRow(), s.active);
    }
    // A change of the query puts the first row back in front.
    f.type("a");
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.panel().activeRow(), 0);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Return); // the note inside the column: its parent opens with it selected
    EXPECT_FALSE(f.panel().isOpen());
    EXPECT_EQ(f.store.state().currentBoardId, "projects");
    EXPECT_EQ(f.store.state().reveal, (Reveal{"sprint", "task"}));
    EXPECT_TRUE(waitUntil([&] {
        const auto sel = currentSelection(f.store.state());
        return sel && sel->boardId == "sprint" && sel->ids == QStringList{"task"};
    }));
}

TEST(SearchPanel, EscapeAndCtrlFAreTheOpenPanelsAlone)
{
    PanelFixture f;
    KeySpy spy; // a listener of the window, there before the panel opens
    f.key(Qt::Key_F, Qt::ControlModifier);
    f.type("road");
    // Ctrl+F again selects the query to type over it.
    f.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(f.panel().isOpen());
    EXPECT_EQ(f.panel().field()->selectedText(), "road");

    // Keys typed in the panel stay there: no card is deleted or selected, nothing is undone.
    f.store.renameBoard("home", "Home base");
    f.store.selectChild("sprint", QString("task"));
    const State before = f.store.state();
    for (const auto& [k, m] : {std::pair{Qt::Key_Delete, Qt::NoModifier},
                               {Qt::Key_Backspace, Qt::NoModifier},
                               {Qt::Key_A, Qt::ControlModifier},
                               {Qt::Key_Z, Qt::ControlModifier},
                               {Qt::Key_D, Qt::ControlModifier},
                               {Qt::Key_H, Qt::ShiftModifier}})
        f.key(k, m);
    EXPECT_TRUE(f.store.state().nodesByBoard.sameAs(before.nodesByBoard));
    EXPECT_TRUE(f.store.state().boards.sameAs(before.boards));

    // Escape closes the panel before anyone else hears it, and gives the focus back.
    f.key(Qt::Key_Escape);
    EXPECT_FALSE(f.panel().isOpen());
    EXPECT_FALSE(spy.keys.contains(Qt::Key_Escape));
    EXPECT_TRUE(f.root->canvas().hasFocus());
    // Closed, Ctrl+F with Shift or Alt is not the search key.
    f.key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    f.key(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(f.panel().isOpen());
    // Each opening starts with an empty query.
    f.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(f.panel().field()->text().isEmpty());
}

TEST(SearchPanel, PointerMakesActiveAndOpens)
{
    PanelFixture f;
    QTest::mouseClick(f.button(), Qt::LeftButton);
    f.type("projects");
    ASSERT_EQ(f.hitIds(), QStringList({"projects"}));
    f.panel().field()->clear();
    f.type("road");
    QTest::mouseMove(f.list()->viewport(), f.rowCenter(2));
    EXPECT_TRUE(waitUntil([&] { return f.panel().activeRow() == 2; }));
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.rowCenter(2));
    EXPECT_FALSE(f.panel().isOpen());
    EXPECT_EQ(f.store.state().currentBoardId, "home");
    EXPECT_EQ(f.store.state().reveal, (Reveal{"home", "hello"}));

    // A board row opens the board itself.
    QTest::mouseClick(f.button(), Qt::LeftButton);
    const int projects = int(f.hitIds().indexOf("projects"));
    ASSERT_GE(projects, 0);
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.rowCenter(projects));
    EXPECT_EQ(f.store.state().currentBoardId, "projects");
}

TEST(SearchPanel, EmptyListsSayWhy)
{
    PanelFixture f;
    f.store.replaceState([&] {
        State s = f.store.state();
        s.recentBoardIds.clear();
        return s;
    }());
    f.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(f.panel().emptyLine()->text(), "Type to find a board by name or a card by its text.");
    EXPECT_FALSE(f.list()->isVisible());
    EXPECT_FALSE(f.panel().heading()->isVisible());
    f.type("  zebra ");
    EXPECT_EQ(f.panel().emptyLine()->text(), QString::fromUtf8("No results for “zebra”"));
    // The list follows the store while open.
    f.store.renameBoard("projects", "Zebra crossing");
    EXPECT_EQ(f.hitIds(), QStringList({"projects"}));
    EXPECT_FALSE(f.panel().emptyLine()->isVisible());
}

TEST(SearchPanel, LooksAsDesigned)
{
    PanelFixture f(QSize(1280, 820));
    f.key(Qt::Key_F, Qt::ControlModifier);
    f.type("road");
    spin(50);
    const QImage img = f.root->grab().toImage();
    if (const QByteArray dir = qgetenv("PINORA_GRAB_DIR"); !dir.isEmpty())
        img.save(QDir(QString::fromUtf8(dir)).filePath(QStringLiteral("search-panel.png")));
    const QRect panel = f.panel().geometry();
    auto px = [&](QPoint p) { return img.pixelColor(p).name(); };
    // White card with its 1 px line border; the active first row tinted, the next ones not.
    EXPECT_EQ(px({panel.center().x(), panel.top()}), "#e2e2e2");
    EXPECT_EQ(px({panel.left() + 30, panel.top() + 6}), "#ffffff");
    const QRect first = f.list()->visualRect(f.list()->model()->index(0, 0));
    const QRect second = f.list()->visualRect(f.list()->model()->index(1, 0));
    const QPoint inFirst =
        f.list()->viewport()->mapTo(f.root.get(), QPoint(first.right() - 4, first.center().y()));
    const QPoint inSecond =
        f.list()->viewport()->mapTo(f.root.get(), QPoint(second.right() - 4, second.center().y()));
    EXPECT_EQ(px(inFirst), "#f1f1f1");
    EXPECT_EQ(px(inSecond), "#ffffff");
    // The matched word sits on the accent at 20 % over the tint.
    const QColor mark = QColor(0x7c, 0x6c, 0xf6);
    bool marked = false;
    const QRect row(f.list()->viewport()->mapTo(f.root.get(), first.topLeft()), first.size());
    for (int y = row.top(); y <= row.bottom() && !marked; ++y)
        for (int x = row.left(); x <= row.right() && !marked; ++x) {
            const QColor c = img.pixelColor(x, y);
            marked = std::abs(c.red() - (0xf1 + (mark.red() - 0xf1) / 5)) <= 2 &&
                     std::abs(c.blue() - (0xf1 + (mark.blue() - 0xf1) / 5)) <= 2 &&
                     std::abs(c.green() - (0xf1 + (mark.green() - 0xf1) / 5)) <= 2;
        }
    EXPECT_TRUE(marked) << "no highlighted run in the first row";
}

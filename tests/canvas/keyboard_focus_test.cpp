// Keyboard focus among the cards: Tab and Shift+Tab through the board's list and on through the
// window, the outline after keyboard moves only, selection following the focus, cards brought
// into view, and no card focus while drawing.

#include "canvas_fixture.h"

#include "canvas/card_focus.h"
#include "canvas/focus_when_shown.h"
#include "canvas/selection/canvas_interaction.h"
#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "canvas/text_entry.h"
#include "common/test_util.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::test::BoxCard;

namespace {

// A window with a field above the canvas and a button below it, like the header and the palette
// around the real canvas; every kind is drawn as a BoxCard.
struct FocusFixture {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    QWidget window;
    QLineEdit* before = new QLineEdit;
    CanvasView* canvas = nullptr;
    QPushButton* after = new QPushButton(QStringLiteral("After"));
    QString home = store.state().rootBoardId;

    FocusFixture()
    {
        for (int t = 0; t < kNodeTypeCount; ++t)
            registry.registerView(
                NodeType(t), [](const CardViewContext& c, const NodePtr& n) { return new BoxCard(c, n); });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        canvas = new CanvasView(store, registry, theme);
        layout->addWidget(before);
        layout->addWidget(canvas, 1);
        layout->addWidget(after);
        window.resize(800, 660);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QString addCard(Point p)
    {
        AddNodeOptions o;
        o.width = 100;
        o.height = 60;
        o.focus = false;
        const QString id = store.addNode(home, NodeType::text, p, o);
        store.updateNodePosition(home, id, p);
        store.selectNodes(home, {});
        return id;
    }
    // The card holding the keyboard focus, while the canvas has it.
    QString focused() const
    {
        CardView* card = canvas->cardFocus().focusedCard();
        return card && canvas->hasFocus() ? card->nodeId() : QString();
    }
    bool outline(const QString& id) const { return canvas->cardView(id)->showsFocusOutline(); }
    QStringList selected() const { return selectedIds(nodesOf(store.state(), home)); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
};

QWidget* fitButton(const FocusFixture& f)
{
    return f.canvas->fitButton();
}

} // namespace

TEST(KeyboardFocus, TabWalksTheCardsInListOrderAndOnThroughTheWindow)
{
    FocusFixture f;
    // List order, not position, decides.
    const QString a = f.addCard({400, 100});
    const QString b = f.addCard({100, 100});
    const QString c = f.addCard({250, 300});
    f.before->setFocus(Qt::OtherFocusReason);

    struct Step {
        int key;
        QString card; // empty: the focus is on a widget
        QWidget* widget;
    };
    // After the cards come the canvas's own controls (Fit View), then the rest of the window.
    QWidget* fit = fitButton(f);
    const std::vector<Step> walk = {
        {Qt::Key_Tab, a, nullptr},       {Qt::Key_Tab, b, nullptr},     {Qt::Key_Tab, c, nullptr},
        {Qt::Key_Tab, {}, fit},          {Qt::Key_Tab, {}, f.after},    {Qt::Key_Backtab, {}, fit},
        {Qt::Key_Backtab, c, nullptr},   {Qt::Key_Backtab, b, nullptr}, {Qt::Key_Backtab, a, nullptr},
        {Qt::Key_Backtab, {}, f.before},
    };
    for (size_t i = 0; i < walk.size(); ++i) {
        SCOPED_TRACE(i);
        f.key(walk[i].key);
        EXPECT_EQ(f.focused(), walk[i].card);
        if (walk[i].widget) {
            EXPECT_EQ(QApplication::focusWidget(), walk[i].widget);
            EXPECT_TRUE(f.selected().size() == 1); // the last card reached stays selected
        } else {
            // The card reached is selected alone and shows the outline; no other card does.
            EXPECT_EQ(f.selected(), QStringList{walk[i].card});
            for (const QString& id : {a, b, c})
                EXPECT_EQ(f.outline(id), id == walk[i].card) << id.toStdString();
        }
    }
    // Shift+Tab as a Tab with Shift held goes back as well.
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(f.focused(), a);
}

TEST(KeyboardFocus, AnEmptyBoardIsOneStopOnTheWay)
{
    FocusFixture f;
    f.before->setFocus(Qt::OtherFocusReason);
    f.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.canvas);
    EXPECT_EQ(f.focused(), QString());
    f.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fitButton(f));
    f.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.canvas);
}

TEST(KeyboardFocus, AClickFocusesTheCardWithoutTheOutlineAndTabGoesOnFromThere)
{
    FocusFixture f;
    const QString a = f.addCard({50, 50});
    const QString b = f.addCard({250, 50});
    const QString c = f.addCard({450, 50});
    // Tabbed to first: outlined; a click on it takes the outline away but keeps the focus.
    f.before->setFocus(Qt::OtherFocusReason);
    f.key(Qt::Key_Tab);
    ASSERT_TRUE(f.outline(a));
    QTest::mouseClick(f.canvas->viewport(), Qt::LeftButton, {}, f.canvas->toView({100, 80}).toPoint());
    EXPECT_EQ(f.focused(), a);
    EXPECT_FALSE(f.outline(a));

    QTest::mouseClick(f.canvas->viewport(), Qt::LeftButton, {}, f.canvas->toView({300, 80}).toPoint());
    EXPECT_EQ(f.focused(), b);
    EXPECT_FALSE(f.outline(b));
    EXPECT_EQ(f.selected(), QStringList{b});
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focused(), c);
    EXPECT_TRUE(f.outline(c));

    // A click on the empty pane takes the focus from every card: Tab starts over.
    QTest::mouseClick(f.canvas->viewport(), Qt::LeftButton, {}, f.canvas->toView({300, 400}).toPoint());
    EXPECT_EQ(f.focused(), QString());
    EXPECT_FALSE(f.outline(c));
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focused(), a);
}

TEST(KeyboardFocus, TabbingBackIntoTheCanvasStartsAtItsEnds)
{
    FocusFixture f;
    const QString a = f.addCard({50, 50});
    const QString b = f.addCard({250, 50});
    f.before->setFocus(Qt::OtherFocusReason);
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.focused(), b);
    // Out through the field above and back in: the first card, not the one focused last.
    f.key(Qt::Key_Backtab);
    f.key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), f.before);
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focused(), a);
    EXPECT_TRUE(f.outline(a));
    EXPECT_FALSE(f.outline(b));
}

TEST(KeyboardFocus, ACardOutOfSightIsBroughtIntoViewAndTheViewportSaved)
{
    FocusFixture f;
    const QString near = f.addCard({100, 100});
    const QString far = f.addCard({2000, -900});
    f.canvas->setLiveViewport({0, 0, 0.5});
    f.before->setFocus(Qt::OtherFocusReason);

    // The first card is in sight: the view stays.
    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.focused(), near);
    EXPECT_EQ(f.canvas->liveViewport(), (Viewport{0, 0, 0.5}));

    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.focused(), far);
    const Viewport v = f.canvas->liveViewport();
    EXPECT_EQ(v.zoom, 0.5);
    const QRectF box = f.canvas->viewportTransform().mapRect(QRectF(2000, -900, 100, 60));
    const QRectF shown =
        QRectF(f.canvas->viewport()->rect())
            .adjusted(CardFocusChain::kRevealMargin - 1, CardFocusChain::kRevealMargin - 1,
                      -CardFocusChain::kRevealMargin + 1, -CardFocusChain::kRevealMargin + 1);
    EXPECT_TRUE(shown.contains(box)) << box.x() << "," << box.y();
    // The least pan: the card sits at the right and top margins, not in the middle.
    EXPECT_NEAR(box.right(), f.canvas->viewport()->width() - CardFocusChain::kRevealMargin, 1);
    EXPECT_NEAR(box.top(), CardFocusChain::kRevealMargin, 1);
    EXPECT_EQ(f.store.state().viewportByBoard.value(f.home), v);
}

TEST(KeyboardFocus, SelectionFollowsTheFocusForArrowKeysAndEnter)
{
    FocusFixture f;
    CanvasInteraction interaction(f.store, *f.canvas);
    StyleClipboard styles;
    KeyboardShortcuts shortcuts(f.store, styles, &f.window);
    const QString a = f.addCard({50, 50});
    const QString b = f.addCard({250, 50});
    f.store.selectNodes(f.home, {a, b});
    f.before->setFocus(Qt::OtherFocusReason);

    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.focused(), a);
    EXPECT_EQ(f.selected(), QStringList{a});
    f.key(Qt::Key_Right);
    EXPECT_EQ(test::nodeIn(f.store.state(), f.home, a)->position, (Point{55, 50}));
    EXPECT_EQ(test::nodeIn(f.store.state(), f.home, b)->position, (Point{250, 50}));
    EXPECT_EQ(f.focused(), a);

    f.key(Qt::Key_Return);
    EXPECT_EQ(static_cast<BoxCard*>(f.canvas->cardView(a))->editRequests, 1);
}

TEST(KeyboardFocus, WhileDrawingNoCardTakesTheFocus)
{
    FocusFixture f;
    const QString a = f.addCard({50, 50});
    f.addCard({250, 50});
    f.before->setFocus(Qt::OtherFocusReason);
    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.focused(), a);

    f.canvas->setDrawingMode(true);
    EXPECT_EQ(f.focused(), QString());
    EXPECT_FALSE(f.outline(a));
    // Tab passes the cards by, in both directions.
    f.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fitButton(f));
    f.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.canvas);
    EXPECT_EQ(f.focused(), QString());
    f.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.before);

    // Nor does a card shown inside another, which the canvas does not make itself.
    auto innerNode = std::make_shared<Node>(*test::nodeIn(f.store.state(), f.home, a));
    innerNode->id = QStringLiteral("inner");
    auto* inner = new BoxCard(f.canvas->cardView(a)->context(), innerNode);
    inner->setParentItem(f.canvas->cardView(a));
    inner->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(f.canvas->scene()->focusItem(), nullptr);

    // Cards added while drawing take no focus either; after drawing, Tab reaches every card.
    const QString late = f.addCard({450, 50});
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focused(), QString());
    f.canvas->setDrawingMode(false);
    f.before->setFocus(Qt::OtherFocusReason);
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focused(), late);
}

TEST(FocusWhenShown, AFieldThatCannotTakeTheFocusYetGetsItOnceShown)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* field = new QLineEdit(QStringLiteral("Plans"));
    QGraphicsProxyWidget* proxy = scene.addWidget(field);
    proxy->hide();
    int taken = 0;
    focusWhenShown(
        field, [field] { return field; },
        [&](QWidget* w) {
            ++taken;
            selectAllText(w);
        });
    EXPECT_EQ(taken, 0);
    QTimer::singleShot(40, proxy, [proxy] { proxy->show(); });
    ASSERT_TRUE(pinora::test::waitUntil([&] { return taken > 0; }, 1000));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("Plans"));
    QTest::qWait(50);
    EXPECT_EQ(taken, 1);
}

TEST(TextEntry, FieldsThatTakeTypedTextInAndOutOfTheCanvas)
{
    QLineEdit line, readOnly;
    readOnly.setReadOnly(true);
    QPlainTextEdit plain;
    QSpinBox number;
    QLabel label;
    struct Case {
        const char* what;
        const QWidget* widget;
        bool entry;
    };
    for (const Case& c : {Case{"line", &line, true}, Case{"read-only line", &readOnly, false},
                          Case{"plain text", &plain, true}, Case{"number", &number, true},
                          Case{"label", &label, false}, Case{"none", nullptr, false}})
        EXPECT_EQ(isTextEntry(c.widget), c.entry) << c.what;

    // On a canvas it is the field being edited in its scene that counts, for the view and for
    // its viewport.
    FocusFixture f;
    auto* inner = new QLineEdit;
    QGraphicsProxyWidget* proxy = f.canvas->scene()->addWidget(inner);
    f.canvas->setFocus();
    EXPECT_FALSE(isTextEntry(f.canvas));
    proxy->setFocus();
    ASSERT_EQ(f.canvas->scene()->focusItem(), proxy);
    EXPECT_TRUE(isTextEntry(f.canvas));
    EXPECT_TRUE(isTextEntry(f.canvas->viewport()));
    inner->setReadOnly(true);
    EXPECT_FALSE(isTextEntry(f.canvas));
}

// The canvas's accessibility tree: cards as children in list order with their roles, names,
// states, screen boxes and actions, following the board as it changes.

#include "canvas_fixture.h"

#include "canvas/card_focus.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::test::BoxCard;

namespace {

// A kind with words and a press action of its own.
class PressCard : public BoxCard {
public:
    using BoxCard::BoxCard;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleName() const override { return QStringLiteral("Open ") + node()->id; }
    bool hasPressAction() const override { return true; }
    void press() override { ++presses; }
    int presses = 0;
};

// A card that shows two cards inside it, as a column shows its items.
class StackCard : public BoxCard {
public:
    StackCard(const CardViewContext& c, const NodePtr& n) : BoxCard(c, n)
    {
        for (int i = 0; i < 2; ++i) {
            auto inner = std::make_shared<Node>(*n);
            inner->id = n->id + QStringLiteral("-inner") + QString::number(i);
            inner->type = i == 0 ? NodeType::title : NodeType::url;
            inner->position = {0, 0};
            inner->height = 25;
            // Lower in the list of child items, higher on the card: shown top to bottom.
            auto* view = new BoxCard(c, inner);
            view->setParentItem(this);
            view->setPos(0, 30 - 30 * i);
        }
    }
};

QAccessibleInterface* iface(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

QString name(QAccessibleInterface* i)
{
    return i ? i->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString addOf(test::CanvasFixture& f, NodeType type, Point p)
{
    AddNodeOptions o;
    o.width = 100;
    o.height = 60;
    o.focus = false;
    const QString id = f.store.addNode(f.home, type, p, o);
    f.store.updateNodePosition(f.home, id, p);
    f.store.selectNodes(f.home, {});
    return id;
}

} // namespace

TEST(CanvasAccessibility, CardsAreTheCanvasChildrenInListOrder)
{
    test::CanvasFixture f;
    const QString note = addOf(f, NodeType::text, {300, 0});
    const QString image = addOf(f, NodeType::image, {0, 0});
    const QString todo = addOf(f, NodeType::todo, {0, 200});
    QAccessibleInterface* canvas = iface(f.canvas.get());
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->role(), QAccessible::Canvas);
    EXPECT_EQ(name(canvas), QStringLiteral("Canvas"));
    EXPECT_TRUE(canvas->state().multiSelectable);

    struct Expected {
        QString id;
        QString name;
        QAccessible::Role role;
    };
    const Expected cards[] = {{note, QStringLiteral("Note"), QAccessible::StaticText},
                              {image, QStringLiteral("Image"), QAccessible::Graphic},
                              {todo, QStringLiteral("To-do"), QAccessible::List}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* card = canvas->child(i);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->object(), f.canvas->cardView(cards[i].id));
        EXPECT_EQ(name(card), cards[i].name);
        EXPECT_EQ(card->role(), cards[i].role);
        EXPECT_EQ(card->parent(), canvas);
        EXPECT_EQ(canvas->indexOfChild(card), i);
    }
    // After the cards, the canvas's own controls: the fit-view button.
    ASSERT_EQ(canvas->childCount(), 4);
    QAccessibleInterface* controls = canvas->child(3);
    ASSERT_TRUE(controls);
    EXPECT_EQ(canvas->indexOfChild(controls), 3);
    EXPECT_EQ(controls->parent(), canvas);
    EXPECT_EQ(name(controls->child(0)), QStringLiteral("Fit View"));
}

TEST(CanvasAccessibility, BoxesAreOnTheScreenAndHitTestsFindTheCards)
{
    test::CanvasFixture f;
    const QString a = addOf(f, NodeType::text, {100, 50});
    const QString b = addOf(f, NodeType::text, {3000, 3000});
    f.canvas->setLiveViewport({10, 20, 2});
    QAccessibleInterface* card = iface(f.canvas->cardView(a));
    const QPoint topLeft = f.canvas->viewport()->mapToGlobal(QPoint(100 * 2 + 10, 50 * 2 + 20));
    EXPECT_EQ(card->rect(), QRect(topLeft, QSize(200, 120)));
    EXPECT_FALSE(card->state().offscreen);
    EXPECT_TRUE(iface(f.canvas->cardView(b))->state().offscreen);

    QAccessibleInterface* canvas = iface(f.canvas.get());
    EXPECT_EQ(canvas->childAt(topLeft.x() + 100, topLeft.y() + 60), card);
    EXPECT_EQ(canvas->childAt(topLeft.x() - 30, topLeft.y() + 60), nullptr);
    // The fit-view control lies above the cards.
    QToolButton* fit = f.canvas->fitButton();
    const QPoint onFit = fit->mapToGlobal(fit->rect().center());
    EXPECT_EQ(canvas->childAt(onFit.x(), onFit.y()), iface(fit->parentWidget()));
}

TEST(CanvasAccessibility, StatesAndActionsFollowSelectionFocusAndDrawing)
{
    test::CanvasFixture f;
    QApplication::setActiveWindow(f.canvas.get());
    const QString a = addOf(f, NodeType::text, {0, 0});
    const QString b = addOf(f, NodeType::text, {200, 0});
    QAccessibleInterface* cardA = iface(f.canvas->cardView(a));
    QAccessibleInterface* cardB = iface(f.canvas->cardView(b));
    EXPECT_TRUE(cardA->state().focusable);
    EXPECT_TRUE(cardA->state().selectable);
    EXPECT_FALSE(cardA->state().selected);
    EXPECT_FALSE(cardA->state().focused);

    f.store.selectNodes(f.home, {a, b});
    EXPECT_TRUE(cardA->state().selected);
    EXPECT_TRUE(cardB->state().selected);

    // The focus action focuses the card and selects it alone, as keyboard moves do.
    auto* actions = cardB->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::setFocusAction()});
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(f.canvas->hasFocus());
    EXPECT_TRUE(cardB->state().focused);
    EXPECT_FALSE(cardA->state().selected);
    EXPECT_EQ(iface(f.canvas.get())->focusChild(), cardB);
    EXPECT_EQ(cardB->text(QAccessible::Description), QString());
    f.store.setNodesLocked(f.home, {b}, true);
    EXPECT_EQ(cardB->text(QAccessible::Description), QStringLiteral("Locked"));

    // While drawing, cards can be neither focused nor selected and offer nothing to do.
    f.canvas->setDrawingMode(true);
    EXPECT_FALSE(cardA->state().focusable);
    EXPECT_FALSE(cardA->state().selectable);
    EXPECT_FALSE(cardB->state().focused);
    EXPECT_TRUE(actions->actionNames().isEmpty());
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_FALSE(cardB->state().focused);
}

TEST(CanvasAccessibility, ACardKindGivesItsOwnRoleNameAndPressAction)
{
    test::CanvasFixture f;
    f.registry.registerView(NodeType::board,
                            [](const CardViewContext& c, const NodePtr& n) { return new PressCard(c, n); });
    const QString id = addOf(f, NodeType::board, {0, 0});
    auto* view = static_cast<PressCard*>(f.canvas->cardView(id));
    ASSERT_TRUE(view);
    QAccessibleInterface* card = iface(view);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(name(card), QStringLiteral("Open ") + id);
    auto* actions = card->actionInterface();
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                   QAccessibleActionInterface::setFocusAction()}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view->presses, 1);
}

TEST(CanvasAccessibility, TheTreeFollowsCardsAndBoards)
{
    test::CanvasFixture f;
    const QString tile = addOf(f, NodeType::board, {600, 0});
    const QString a = addOf(f, NodeType::text, {0, 0});
    const QString b = addOf(f, NodeType::title, {200, 0});
    QAccessibleInterface* canvas = iface(f.canvas.get());
    ASSERT_EQ(canvas->childCount(), 4);

    f.store.deleteNodes(f.home, {a});
    ASSERT_EQ(canvas->childCount(), 3);
    EXPECT_EQ(canvas->child(1)->object(), f.canvas->cardView(b));
    const QString c = addOf(f, NodeType::text, {400, 0});
    ASSERT_EQ(canvas->childCount(), 4);
    EXPECT_EQ(canvas->child(2)->object(), f.canvas->cardView(c));

    // An empty board: the hint and the fit-view control.
    const QString inner = nodesOf(f.store.state(), f.home)[0]->dataAs<BoardData>()->boardId;
    f.store.switchBoard(inner);
    ASSERT_EQ(canvas->childCount(), 2);
    EXPECT_TRUE(name(canvas->child(0)).startsWith(QStringLiteral("Drag a note")));
    // Back again: the same list as before, drawn by new card views.
    f.store.switchBoard(f.home);
    ASSERT_EQ(canvas->childCount(), 4);
    EXPECT_EQ(canvas->child(0)->object(), f.canvas->cardView(tile));
    EXPECT_EQ(canvas->child(1)->object(), f.canvas->cardView(b));
    EXPECT_EQ(canvas->indexOfChild(iface(f.canvas->cardView(c))), 2);
}

TEST(CanvasAccessibility, CardsShownInsideACardAreItsChildren)
{
    test::CanvasFixture f;
    f.registry.registerView(NodeType::column,
                            [](const CardViewContext& c, const NodePtr& n) { return new StackCard(c, n); });
    const QString id = addOf(f, NodeType::column, {0, 0});
    QAccessibleInterface* canvas = iface(f.canvas.get());
    QAccessibleInterface* stack = canvas->child(0);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->object(), f.canvas->cardView(id));
    ASSERT_EQ(stack->childCount(), 2);
    // Top to bottom: the link shown above the title.
    EXPECT_EQ(name(stack->child(0)), QStringLiteral("Link"));
    EXPECT_EQ(name(stack->child(1)), QStringLiteral("Title"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(stack->child(i)->parent(), stack);
        EXPECT_EQ(stack->indexOfChild(stack->child(i)), i);
    }
    const QRect inner = stack->child(1)->rect();
    EXPECT_EQ(stack->childAt(inner.center().x(), inner.center().y()), stack->child(1));
}

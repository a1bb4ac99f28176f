#include "canvas/pointer_router.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(PointerRouter, EachPressIsClassifiedOnce)
{
    struct Case {
        const char* what;
        PressFacts facts;
        PressKind expected;
    };
    auto facts = [](Qt::MouseButton button, auto&&... set) {
        PressFacts f;
        f.button = button;
        (set(f), ...);
        return f;
    };
    auto space = [](PressFacts& f) { f.spaceHeld = true; };
    auto drawing = [](PressFacts& f) { f.drawing = true; };
    auto card = [](PressFacts& f) { f.onCard = true; };
    auto ownItem = [](PressFacts& f) { f.itemOwnsPointer = true; };
    auto cardWants = [](PressFacts& f) { f.cardWantsPointer = true; };
    auto box = [](PressFacts& f) { f.onSelectionBox = true; };
    const Qt::MouseButton left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton;
    const Case cases[] = {
        {"empty canvas", facts(left), PressKind::Pane},
        {"card body", facts(left, card), PressKind::Card},
        {"a card that takes the point itself", facts(left, card, cardWants), PressKind::Item},
        {"a handle on a card", facts(left, card, ownItem), PressKind::Item},
        {"the selection box off the cards", facts(left, ownItem, box), PressKind::Item},
        {"what a card wants counts only on a card", facts(left, cardWants), PressKind::Pane},
        {"Space on a card pans", facts(left, card, space), PressKind::Pan},
        {"Space over a handle pans", facts(left, card, ownItem, space), PressKind::Pan},
        {"middle on a card pans", facts(middle, card), PressKind::Pan},
        {"secondary on the canvas pans (a menu if it does not move)", facts(right), PressKind::Pan},
        {"secondary on a card", facts(right, card), PressKind::Menu},
        {"secondary on the selection box", facts(right, box), PressKind::Menu},
        {"secondary with Space on a card", facts(right, card, space), PressKind::Menu},
        {"drawing", facts(left, drawing), PressKind::Item},
        {"drawing over a handle", facts(left, drawing, ownItem), PressKind::Item},
        {"drawing with Space pans", facts(left, drawing, space), PressKind::Pan},
        {"middle while drawing pans", facts(middle, drawing), PressKind::Pan},
        {"back button", facts(Qt::BackButton, card), PressKind::Item},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyPress(c.facts), c.expected) << c.what;
}

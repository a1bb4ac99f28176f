#include "canvas/key_text.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(ShortcutText, EachPlatformWritesKeysItsOwnWay)
{
    struct Case {
        QKeyCombination key;
        const char* words;
        const char* symbols;
    };
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_X, "Ctrl+X", "⌘X"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "Ctrl+Shift+Z", "⇧⌘Z"},
        {Qt::CTRL | Qt::ALT | Qt::Key_C, "Ctrl+Alt+C", "⌥⌘C"},
        {Qt::SHIFT | Qt::Key_H, "Shift+H", "⇧H"},
        {Qt::META | Qt::CTRL | Qt::Key_F, "Meta+Ctrl+F", "⌃⌘F"},
        {QKeyCombination(Qt::Key_Return), "Return", "↩"},
        {QKeyCombination(Qt::Key_Backspace), "Backspace", "⌫"},
        {QKeyCombination(Qt::Key_Delete), "Del", "⌦"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutText(c.key, KeyNames::Words), QString::fromUtf8(c.words));
        EXPECT_EQ(shortcutText(c.key, KeyNames::Symbols), QString::fromUtf8(c.symbols));
    }
    EXPECT_EQ(platformKeyNames(), KeyNames::Words) << "this suite runs on Linux";
}

#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "canvas_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

using namespace pinora;
using namespace pinora::test;

namespace {

struct ShortcutFixture : CanvasFixture {
    StyleClipboard styles;
    KeyboardShortcuts* shortcuts = new KeyboardShortcuts(store, styles, canvas.get());

    QString image(bool hidden, bool withPicture = true)
    {
        AddNodeOptions o;
        o.focus = false;
        DataPatch d;
        if (withPicture)
            d.assetId = std::optional<QString>(QStringLiteral("asset-1"));
        d.hidden = hidden;
        o.data = d;
        return store.addNode(home, NodeType::image, {0, 0}, o);
    }
    bool hidden(const QString& id) const
    {
        return nodeIn(store.state(), home, id)->dataAs<ImageData>()->hidden;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(canvas.get(), k, m); }
};

} // namespace

TEST(KeyboardShortcuts, ShiftHHidesAllWhenAnyIsShownElseShowsAll)
{
    ShortcutFixture f;
    const QString a = f.image(false), b = f.image(true), empty = f.image(false, false);
    f.store.selectNodes(f.home, {a, b, empty});
    f.key(Qt::Key_H, Qt::ShiftModifier);
    EXPECT_TRUE(f.hidden(a));
    EXPECT_TRUE(f.hidden(b));
    EXPECT_FALSE(f.hidden(empty)); // a card without a picture is left out
    f.key(Qt::Key_H, Qt::ShiftModifier);
    EXPECT_FALSE(f.hidden(a));
    EXPECT_FALSE(f.hidden(b));
}

TEST(KeyboardShortcuts, SelectAllTakesTheBoardsCardsAndClearsAColumnSelection)
{
    ShortcutFixture f;
    AddNodeOptions o;
    o.focus = false;
    const QString note = f.addCard({0, 0});
    const QString column = f.store.addNode(f.home, NodeType::column, {400, 0}, o);
    const QString columnBoard = nodeIn(f.store.state(), f.home, column)->dataAs<ColumnData>()->boardId;
    const QString child = f.store.addNode(columnBoard, NodeType::text, {0, 0}, o);
    f.store.selectChild(columnBoard, child);
    f.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedIds(nodesOf(f.store.state(), f.home)), (QStringList{note, column}));
    EXPECT_TRUE(selectedIds(nodesOf(f.store.state(), columnBoard)).isEmpty());

    // Inside a column: Escape clears the selection there; Backspace deletes the card.
    f.store.selectChild(columnBoard, child);
    f.key(Qt::Key_Escape);
    EXPECT_TRUE(selectedIds(nodesOf(f.store.state(), columnBoard)).isEmpty());
    f.store.selectChild(columnBoard, child);
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(nodesOf(f.store.state(), columnBoard).size(), 0u);
}

TEST(KeyboardShortcuts, UndoRedoDuplicateAndEditRequests)
{
    ShortcutFixture f;
    const QString a = f.addCard({0, 0});
    f.store.selectNodes(f.home, {a});
    f.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 2u);
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 1u);
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 2u);
    f.key(Qt::Key_Z, Qt::ControlModifier);
    f.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 2u);
    // With Alt, Cmd+Z is not undo.
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 2u);

    f.store.selectNodes(f.home, {a});
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.box(a)->editRequests, 1);
}

TEST(KeyboardShortcuts, CopyAndPasteStyleNeedMatchingKinds)
{
    ShortcutFixture f;
    AddNodeOptions o;
    o.focus = false;
    DataPatch yellow;
    yellow.background = std::optional<QString>(QStringLiteral("#f6d55c"));
    o.data = yellow;
    const QString styled = f.store.addNode(f.home, NodeType::text, {0, 0}, o);
    const QString plain = f.addCard({300, 0});
    const QString picture = f.image(false);
    f.store.selectNodes(f.home, {styled});
    f.key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(f.styles.style().has_value());
    // Onto a picture alone nothing happens; onto the plain note it takes the background.
    f.store.selectNodes(f.home, {picture});
    f.key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    f.store.selectNodes(f.home, {plain});
    f.key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(nodeIn(f.store.state(), f.home, plain)->dataAs<TextData>()->background,
              QStringLiteral("#f6d55c"));
}

TEST(KeyboardShortcuts, EditableFieldsKeepTheirKeys)
{
    ShortcutFixture f;
    const QString a = f.addCard({0, 0});
    QLineEdit field(f.canvas.get());
    field.setText(QStringLiteral("hello"));
    field.show();
    field.setFocus();
    f.store.selectNodes(f.home, {});
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(selectedIds(nodesOf(f.store.state(), f.home)).isEmpty());
    EXPECT_EQ(field.selectedText(), QStringLiteral("hello"));
    f.store.selectNodes(f.home, {a});
    QTest::keyClick(&field, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 1u);
}

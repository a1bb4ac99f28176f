#include "cards/menu/edit_menu.h"
#include "menu_fixture.h"

#include "document/node_types.h"
#include "document/undo_history.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

using namespace pinora;
using namespace pinora::test;

namespace {

// The menu fixture's window with the Edit menu in its menu bar.
struct EditMenuFixture : MenuFixture {
    QMenuBar* bar = makeEditMenuBar(*shortcuts, store, window.get(), true);
    EditMenu* edit = bar->findChild<EditMenu*>();

    EditMenuFixture()
    {
        bar->show();
        canvas->setFocus();
    }
    QAction* action(EditCommand c) const { return edit->action(c); }
    QStringList enabled()
    {
        edit->refresh();
        QStringList out;
        for (QAction* a : edit->menu()->actions())
            if (!a->isSeparator() && a->isEnabled())
                out << a->text();
        return out;
    }
};

// What a command left behind, to compare one way of giving it with another.
QString outcome(const MenuFixture& f)
{
    QStringList kinds;
    for (const NodePtr& n : f.cards())
        kinds << nodeTypeName(n->type) + (n->selected ? QStringLiteral("*") : QString());
    const auto& clip = f.store.state().clipboard;
    return kinds.join(QLatin1Char(' ')) + QStringLiteral(" | clipboard ") +
           (clip && clip->bundle ? QString::number(clip->bundle->nodes.size()) : QStringLiteral("none")) +
           QStringLiteral(" | undo ") + QString::number(f.store.history().canUndo()) +
           QStringLiteral(" redo ") + QString::number(f.store.history().canRedo());
}

// A note and a selected to-do, with a title added and undone, so that both history directions
// have something to do.
template <typename Fixture> void setUp(Fixture& f)
{
    f.add(NodeType::text, {100, 100});
    const QString todo = f.add(NodeType::todo, {300, 100});
    f.add(NodeType::title, {500, 100});
    while (f.cards().size() > 2)
        f.store.undo();
    f.store.selectNodes(f.home, {todo});
    f.hover(f.at({500, 400}));
}

} // namespace

TEST(EditMenu, OnlyWhereThePlatformHasAMenuBar)
{
    MenuFixture f;
    EXPECT_EQ(makeEditMenuBar(*f.shortcuts, f.store, f.window.get(), false), nullptr);
    EXPECT_EQ(f.window->findChild<QMenuBar*>(), nullptr);

    EditMenuFixture m;
    ASSERT_NE(m.edit, nullptr);
    ASSERT_EQ(m.bar->actions().size(), 1);
    EXPECT_EQ(m.bar->actions()[0]->text(), QStringLiteral("Edit"));
    QStringList labels;
    for (QAction* a : m.edit->menu()->actions())
        labels << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(labels, (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "-", "Duplicate", "Delete",
                                   "-", "Select All"}));
    // The standard keys of the system, Ctrl+D for Duplicate, and none for Delete.
    EXPECT_EQ(m.action(EditCommand::copy)->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(m.action(EditCommand::duplicate)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_TRUE(m.action(EditCommand::remove)->shortcut().isEmpty());
}

TEST(EditMenu, ItemsAreEnabledWhereTheirCommandsWouldAct)
{
    EditMenuFixture f;
    // An empty board with no history: only Paste, which always asks the clipboard.
    EXPECT_EQ(f.enabled(), QStringList{"Paste"});
    const QString note = f.add(NodeType::text, {100, 100});
    EXPECT_EQ(f.enabled(), (QStringList{"Undo", "Paste", "Select All"}));
    f.store.selectNodes(f.home, {note});
    EXPECT_EQ(f.enabled(),
              (QStringList{"Undo", "Cut", "Copy", "Paste", "Duplicate", "Delete", "Select All"}));
    while (!f.cards().empty())
        f.store.undo();
    EXPECT_EQ(f.enabled(), (QStringList{"Redo", "Paste"}));

    // A card selected inside a column counts as the selection too.
    AddNodeOptions o;
    o.focus = false;
    const QString column = f.store.addNode(f.home, NodeType::column, {400, 0}, o);
    const QString columnBoard = f.node(column)->dataAs<ColumnData>()->boardId;
    const QString child = f.store.addNode(columnBoard, NodeType::text, {0, 0}, o);
    f.store.selectChild(columnBoard, child);
    EXPECT_TRUE(f.action(EditCommand::remove)->isEnabled());

    // In a text field every command but Duplicate is the field's own.
    QLineEdit field(f.window.get());
    field.show();
    field.setFocus();
    EXPECT_EQ(f.enabled(), (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
}

TEST(EditMenu, EachItemDoesWhatItsKeyDoes)
{
    struct Case {
        EditCommand command;
        int key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {EditCommand::undo, Qt::Key_Z, Qt::ControlModifier},
        {EditCommand::redo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {EditCommand::cut, Qt::Key_X, Qt::ControlModifier},
        {EditCommand::copy, Qt::Key_C, Qt::ControlModifier},
        {EditCommand::paste, Qt::Key_V, Qt::ControlModifier},
        {EditCommand::duplicate, Qt::Key_D, Qt::ControlModifier},
        {EditCommand::remove, Qt::Key_Backspace, {}},
        {EditCommand::selectAll, Qt::Key_A, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The key in a window without the menu, the item, and the key with the menu there (it
        // must act once, not once for the item and once more for the key).
        MenuFixture byKey;
        setUp(byKey);
        if (c.command == EditCommand::paste)
            byKey.clipboard().copy();
        byKey.key(c.key, c.mods);
        const QString expected = outcome(byKey);

        EditMenuFixture byItem;
        setUp(byItem);
        if (c.command == EditCommand::paste)
            byItem.clipboard().copy();
        byItem.edit->refresh();
        ASSERT_TRUE(byItem.action(c.command)->isEnabled());
        byItem.action(c.command)->trigger();
        EXPECT_EQ(outcome(byItem), expected);

        EditMenuFixture both;
        setUp(both);
        if (c.command == EditCommand::paste)
            both.clipboard().copy();
        both.edit->refresh();
        QSignalSpy viaItem(both.action(c.command), &QAction::triggered);
        both.key(c.key, c.mods);
        EXPECT_EQ(outcome(both), expected);
        // Where the item carries that key, the key went through the item.
        if (both.action(c.command)->shortcut() == QKeySequence(QKeyCombination(c.mods, Qt::Key(c.key))))
            EXPECT_EQ(viaItem.count(), 1);
    }
}

TEST(EditMenu, InATextFieldTheFieldRunsItsOwnCommands)
{
    EditMenuFixture f;
    const QString note = f.add(NodeType::text, {100, 100});
    f.store.selectNodes(f.home, {note});
    QLineEdit field(f.window.get());
    field.setText(QStringLiteral("hello world"));
    field.show();
    field.setFocus();
    field.setSelection(0, 5);
    f.action(EditCommand::copy)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_FALSE(f.store.state().clipboard && f.store.state().clipboard->bundle);
    f.action(EditCommand::selectAll)->trigger();
    EXPECT_EQ(field.selectedText(), QStringLiteral("hello world"));
    f.action(EditCommand::remove)->trigger();
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(f.cards().size(), 1u);
    f.action(EditCommand::undo)->trigger();
    EXPECT_EQ(field.text(), QStringLiteral("hello world"));
    EXPECT_EQ(f.cards().size(), 1u) << "the store's history is left alone";
}

#include "cards/menu/edit_menu.h"

#include "canvas/text_entry.h"
#include "document/board_store.h"
#include "document/undo_history.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace pinora {

namespace {

struct EditItem {
    EditCommand command;
    const char* label;
    // The key that does the same; the menu shows it unless it is the Delete key.
    QKeyCombination key;
    bool shown;
};

QKeyCombination standardKey(QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QKeyCombination() : bindings.first()[0];
}

const std::array<EditItem, kEditCommandCount>& editItems()
{
    static const std::array<EditItem, kEditCommandCount> items{{
        {EditCommand::undo, "Undo", standardKey(QKeySequence::Undo), true},
        {EditCommand::redo, "Redo", standardKey(QKeySequence::Redo), true},
        {EditCommand::cut, "Cut", standardKey(QKeySequence::Cut), true},
        {EditCommand::copy, "Copy", standardKey(QKeySequence::Copy), true},
        {EditCommand::paste, "Paste", standardKey(QKeySequence::Paste), true},
        {EditCommand::duplicate, "Duplicate", Qt::CTRL | Qt::Key_D, true},
        // A system's Edit menu gives Delete no key of its own: the key stays with the field.
        {EditCommand::remove, "Delete", QKeyCombination(Qt::Key_Delete), false},
        {EditCommand::selectAll, "Select All", standardKey(QKeySequence::SelectAll), true},
    }};
    return items;
}

// Sends a key press and release to a widget, as the keyboard would (without the shortcuts
// that keys from the keyboard pass first).
void sendKey(QWidget* target, QKeyCombination key)
{
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

bool platformHasMenuBar()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

EditMenu::EditMenu(KeyboardShortcuts& shortcuts, BoardStore& store, QWidget* window, QMenuBar* bar)
    : QObject(bar), m_shortcuts(shortcuts), m_window(window), m_menu(bar->addMenu(QStringLiteral("Edit")))
{
    m_menu->setObjectName(QStringLiteral("editMenu"));
    for (const EditItem& item : editItems()) {
        QAction* action = m_menu->addAction(QString::fromLatin1(item.label));
        action->setMenuRole(QAction::NoRole);
        if (item.shown)
            action->setShortcut(item.key);
        connect(action, &QAction::triggered, this, [this, command = item.command] { trigger(command); });
        m_actions[size_t(item.command)] = action;
        if (item.command == EditCommand::redo || item.command == EditCommand::paste ||
            item.command == EditCommand::remove)
            m_menu->addSeparator();
    }
    connect(m_menu, &QMenu::aboutToShow, this, &EditMenu::refresh);
    connect(&store, &BoardStore::stateChanged, this, &EditMenu::refresh);
    connect(&store.history(), &UndoHistory::changed, this, &EditMenu::refresh);
    connect(qApp, &QApplication::focusChanged, this, &EditMenu::refresh);
    refresh();
}

QWidget* EditMenu::target() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_window && (focus == m_window || m_window->isAncestorOf(focus)))
        return focus;
    return m_window;
}

void EditMenu::refresh()
{
    QWidget* at = target();
    const bool text = isTextEntry(at);
    for (const EditItem& item : editItems()) {
        // In a text field the field's own command runs; there is no duplicating text.
        const bool enabled =
            text ? item.command != EditCommand::duplicate : at && m_shortcuts.canRun(item.command, at);
        m_actions[size_t(item.command)]->setEnabled(enabled);
    }
}

void EditMenu::trigger(EditCommand command)
{
    QWidget* at = target();
    if (!at)
        return;
    if (!isTextEntry(at) && m_shortcuts.run(command, at))
        return;
    // Not a command of ours here (a text field, drawing mode, nothing selected): the key goes
    // where it would have gone, so the menu never does less than the key.
    sendKey(at, editItems()[size_t(command)].key);
}

QMenuBar* makeEditMenuBar(KeyboardShortcuts& shortcuts, BoardStore& store, QWidget* window, bool hasMenuBar)
{
    if (!hasMenuBar)
        return nullptr;
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("menuBar"));
    new EditMenu(shortcuts, store, window, bar);
    return bar;
}

} // namespace pinora

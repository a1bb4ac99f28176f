#include "canvas/selection/keyboard_shortcuts.h"

#include "canvas/selection/style_clipboard.h"
#include "canvas/text_entry.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/undo_history.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>

namespace pinora {

namespace {

bool insideMenu(QWidget* w)
{
    if (QApplication::activePopupWidget())
        return true;
    for (; w; w = w->parentWidget())
        if (qobject_cast<QMenu*>(w) || w->property(kMenuPanelProperty).toBool())
            return true;
    return false;
}

// The card inside a column that the selection is, if it is one: its column's board and id.
std::optional<Selection> columnSelection(const State& s)
{
    const auto sel = currentSelection(s);
    if (!sel || sel->boardId == s.currentBoardId)
        return std::nullopt;
    return sel;
}

} // namespace

KeyboardShortcuts::KeyboardShortcuts(BoardStore& store, StyleClipboard& styles, QWidget* window)
    : QObject(window), m_store(store), m_styles(styles), m_window(window)
{
    qApp->installEventFilter(this);
}

KeyboardShortcuts::~KeyboardShortcuts()
{
    qApp->removeEventFilter(this);
}

bool KeyboardShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // A press nobody took travels up the parents; it is looked at once, for the widget it was
    // aimed at.
    const bool travelling = event == m_lastSeen && m_lastTarget && target == m_lastTarget->parentWidget();
    m_lastSeen = event;
    m_lastTarget = target;
    if (travelling || !m_window || (target != m_window && !m_window->isAncestorOf(target)))
        return false;
    return handleKey(static_cast<QKeyEvent*>(event), target);
}

bool KeyboardShortcuts::ownsKeysAt(QWidget* target) const
{
    return !isTextEntry(target) && !insideMenu(target) && !(m_suspended && m_suspended());
}

bool KeyboardShortcuts::canRun(EditCommand command, QWidget* target) const
{
    if (!ownsKeysAt(target))
        return false;
    const State& s = m_store.state();
    switch (command) {
    case EditCommand::undo:
        return m_store.history().canUndo();
    case EditCommand::redo:
        return m_store.history().canRedo();
    case EditCommand::paste:
        // Whether the clipboard holds something to paste is the paste's own question.
        return bool(m_clipboard);
    case EditCommand::cut:
    case EditCommand::copy:
        return m_clipboard && currentSelection(s).has_value();
    case EditCommand::duplicate:
    case EditCommand::remove:
        return currentSelection(s).has_value();
    case EditCommand::selectAll:
        return !nodesOf(s, s.currentBoardId).empty();
    }
    return false;
}

bool KeyboardShortcuts::run(EditCommand command, QWidget* target)
{
    return ownsKeysAt(target) && perform(command);
}

bool KeyboardShortcuts::perform(EditCommand command)
{
    const State& s = m_store.state();
    switch (command) {
    case EditCommand::undo:
        m_store.undo();
        return true;
    case EditCommand::redo:
        m_store.redo();
        return true;
    case EditCommand::cut:
        return m_clipboard && m_clipboard(ClipboardCommand::cut);
    case EditCommand::copy:
        return m_clipboard && m_clipboard(ClipboardCommand::copy);
    case EditCommand::paste:
        return m_clipboard && m_clipboard(ClipboardCommand::paste);
    case EditCommand::duplicate:
    case EditCommand::remove: {
        const auto sel = currentSelection(s);
        if (!sel)
            return false;
        if (command == EditCommand::duplicate)
            m_store.duplicateNodes(sel->boardId, sel->ids);
        else
            m_store.deleteNodes(sel->boardId, sel->ids);
        return true;
    }
    case EditCommand::selectAll: {
        QStringList all;
        for (const NodePtr& n : nodesOf(s, s.currentBoardId))
            all << n->id;
        m_store.selectNodes(s.currentBoardId, all);
        return true;
    }
    }
    return false;
}

bool KeyboardShortcuts::handleKey(QKeyEvent* e, QWidget* target)
{
    if (!ownsKeysAt(target))
        return false;
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    const bool cmd = m & (Qt::ControlModifier | Qt::MetaModifier);
    const bool alt = m & Qt::AltModifier;
    const bool shift = m & Qt::ShiftModifier;
    const int key = e->key();
    const State& s = m_store.state();

    if (m_clipboard) {
        if (e->matches(QKeySequence::Cut))
            return perform(EditCommand::cut);
        if (e->matches(QKeySequence::Copy))
            return perform(EditCommand::copy);
        if (e->matches(QKeySequence::Paste))
            return perform(EditCommand::paste);
    }
    if (cmd && !alt && key == Qt::Key_Z)
        return perform(shift ? EditCommand::redo : EditCommand::undo);
    if (cmd && !alt && !shift && key == Qt::Key_Y)
        return perform(EditCommand::redo);
    if (cmd && alt && !shift && key == Qt::Key_C) {
        const auto sel = currentSelection(s);
        if (!sel || sel->ids.size() != 1)
            return false;
        auto style = m_store.cardStyleOf(sel->boardId, sel->ids.first());
        if (!style)
            return false;
        m_styles.set(std::move(*style));
        return true;
    }
    if (cmd && alt && !shift && key == Qt::Key_V) {
        const auto sel = currentSelection(s);
        const auto& style = m_styles.style();
        if (!sel || !style)
            return false;
        bool matches = false;
        for (const QString& id : sel->ids)
            if (const auto found = findNode(s, sel->boardId, id); found && found->node->type == style->kind)
                matches = true;
        if (!matches)
            return false;
        m_store.applyCardStyle(sel->boardId, sel->ids, *style);
        return true;
    }
    if (cmd && !alt && !shift && key == Qt::Key_D)
        return perform(EditCommand::duplicate);
    if (cmd && !alt && !shift && key == Qt::Key_A)
        return perform(EditCommand::selectAll);
    if (!cmd && !alt && shift && key == Qt::Key_H) {
        const auto sel = currentSelection(s);
        if (!sel)
            return false;
        QStringList images;
        bool anyShown = false;
        for (const QString& id : sel->ids)
            if (const auto found = findNode(s, sel->boardId, id))
                if (const auto* image = found->node->dataAs<ImageData>(); image && image->assetId) {
                    images << id;
                    anyShown |= !image->hidden;
                }
        if (images.isEmpty())
            return false;
        m_store.setImagesHidden(sel->boardId, images, anyShown);
        return true;
    }
    if (!cmd && !alt && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        const auto sel = currentSelection(s);
        if (!sel || sel->ids.size() != 1)
            return false;
        m_store.requestFocus(sel->ids.first());
        return true;
    }
    // Cards of the board itself are the canvas's to delete; a card inside a column is ours.
    if (!cmd && !alt && (key == Qt::Key_Backspace || key == Qt::Key_Delete))
        return columnSelection(s) && perform(EditCommand::remove);
    if (!cmd && !alt && key == Qt::Key_Escape) {
        // Escape keeps its default: whatever else listens for it still hears it.
        if (const auto sel = columnSelection(s))
            m_store.selectChild(sel->boardId, std::nullopt);
        return false;
    }
    return false;
}

} // namespace pinora

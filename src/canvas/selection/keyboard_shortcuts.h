#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace pinora {

class BoardStore;
class StyleClipboard;

// The window's keyboard shortcuts: undo and redo, copy and paste style, duplicate, select all,
// Shift+H for pictures, Enter to edit, and Backspace, Delete and Escape for a card inside a
// column. Presses inside editable text fields and open menus are left alone, and so is every
// combination whose condition does not hold. Cmd and Ctrl count alike.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    KeyboardShortcuts(BoardStore& store, StyleClipboard& styles, QWidget* window);
    ~KeyboardShortcuts() override;

    // Handles one key press aimed at a widget of the window; returns whether it acted and took
    // the key from the widget.
    bool handleKey(QKeyEvent* event, QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BoardStore& m_store;
    StyleClipboard& m_styles;
    QPointer<QWidget> m_window;
    // The press last looked at and the widget it was at, to tell its way up the parents from a
    // new press.
    const QEvent* m_lastSeen = nullptr;
    QPointer<QWidget> m_lastTarget;
};

// Whether a widget (or what it is editing inside a canvas) is an editable text field.
bool isEditableText(QWidget* widget);

} // namespace pinora

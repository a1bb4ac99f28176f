#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace pinora {

// The widget property that marks a menu panel of our own: keys pressed inside it are the menu's.
inline constexpr const char* kMenuPanelProperty = "menuPanel";

// The system's clipboard commands, as the window's keys give them.
enum class ClipboardCommand { cut, copy, paste };

// The commands an Edit menu offers, in its order; each is also a key.
enum class EditCommand { undo, redo, cut, copy, paste, duplicate, remove, selectAll };
inline constexpr int kEditCommandCount = 8;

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

    // Whether a command would act with the keyboard focus at target, and running it as its key
    // does (false when it did not act). Keys and the Edit menu both come here.
    bool canRun(EditCommand command, QWidget* target) const;
    bool run(EditCommand command, QWidget* target);

    // Cut, copy and paste keys go to this handler (once per press, never inside text fields or
    // menus); it returns whether it acted and took the key.
    using ClipboardHandler = std::function<bool(ClipboardCommand)>;
    void setClipboardHandler(ClipboardHandler handler) { m_clipboard = std::move(handler); }

    // While this holds (drawing mode: cards can be neither selected nor changed from the
    // keyboard) every card shortcut is left alone.
    void setSuspendedWhile(std::function<bool()> suspended) { m_suspended = std::move(suspended); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether keys at target are ours at all: not in a text field or menu, not while suspended.
    bool ownsKeysAt(QWidget* target) const;
    bool perform(EditCommand command);

    BoardStore& m_store;
    StyleClipboard& m_styles;
    ClipboardHandler m_clipboard;
    std::function<bool()> m_suspended;
    QPointer<QWidget> m_window;
    // The press last looked at and the widget it was at, to tell its way up the parents from a
    // new press.
    const QEvent* m_lastSeen = nullptr;
    QPointer<QWidget> m_lastTarget;
};

} // namespace pinora

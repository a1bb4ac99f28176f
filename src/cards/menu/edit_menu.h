#pragma once

#include "canvas/selection/keyboard_shortcuts.h"

#include <QObject>
#include <QPointer>

#include <array>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pinora {

class BoardStore;

// Whether windows on this system share one menu bar at the top of the screen (macOS).
bool platformHasMenuBar();

// The window's Edit menu: Undo, Redo, Cut, Copy, Paste, Duplicate, Delete and Select All. Each
// item does what its key does where the keyboard focus is: on the canvas it runs the window's
// shortcut, in a text field the field's own command. Items are enabled as those commands would
// act.
class EditMenu : public QObject {
    Q_OBJECT
public:
    EditMenu(KeyboardShortcuts& shortcuts, BoardStore& store, QWidget* window, QMenuBar* bar);

    QMenu* menu() const { return m_menu; }
    QAction* action(EditCommand command) const { return m_actions[size_t(command)]; }
    // Sets each item's enabled state for the focus as it is now.
    void refresh();

private:
    void trigger(EditCommand command);
    QWidget* target() const;

    KeyboardShortcuts& m_shortcuts;
    QPointer<QWidget> m_window;
    QMenu* m_menu;
    std::array<QAction*, kEditCommandCount> m_actions{};
};

// A menu bar holding the Edit menu for the window, where the platform has a menu bar (the
// parameter says so; tests pass it); elsewhere none, and the window keeps no menu bar.
QMenuBar* makeEditMenuBar(KeyboardShortcuts& shortcuts, BoardStore& store, QWidget* window,
                          bool hasMenuBar = platformHasMenuBar());

} // namespace pinora

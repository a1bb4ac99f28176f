#pragma once

#include "canvas/canvas_view.h"

#include <QObject>

#include <optional>

namespace pinora {

// The one open card or pane menu, if any: where it was asked for on screen and for what.
// Opening replaces the menu that is open.
class MenuStore : public QObject {
    Q_OBJECT
public:
    struct Menu {
        int x = 0;
        int y = 0;
        CanvasMenuRequest target;
    };

    using QObject::QObject;

    const std::optional<Menu>& menu() const { return m_menu; }

    void open(int x, int y, const CanvasMenuRequest& target)
    {
        m_menu = Menu{x, y, target};
        Q_EMIT changed();
    }
    void close()
    {
        if (!m_menu)
            return;
        m_menu.reset();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<Menu> m_menu;
};

} // namespace pinora

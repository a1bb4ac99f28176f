#pragma once

#include "cards/menu/card_menu.h"
#include "cards/menu/card_menu_view.h"
#include "cards/menu/menu_store.h"

#include <QObject>
#include <QPointer>

namespace pinora {

class BoardStore;
class CanvasView;

// The card and pane menus of the canvas: a secondary click opens one through the menu store,
// the panel shows the model built at that moment, and the menu closes when the board changes
// or a pan, zoom or card drag starts (as well as on everything the panel itself watches).
class CardMenu : public QObject {
    Q_OBJECT
public:
    CardMenu(BoardStore& store, CanvasView& canvas, QWidget* window, CardMenuActions actions,
             QObject* parent = nullptr);

    MenuStore& menus() { return m_menus; }
    CardMenuView& view() const { return *m_view; }
    CardMenuActions& actions() { return m_actions; }

    void open(const CanvasMenuRequest& target, const QPoint& globalPos);
    void close() { m_menus.close(); }

    // Drawing mode: "Add here → Drawing" and "Edit drawing".
    void setStartDrawing(std::function<void()> start) { m_actions.startDrawing = std::move(start); }
    void setEditDrawing(std::function<void(const QString& boardId, const QString& nodeId)> edit)
    {
        m_actions.editDrawing = std::move(edit);
    }

    void setExportBoard(std::function<void(const QString& boardId, const QStringList& selected)> run)
    {
        m_actions.exportBoard = std::move(run);
    }

private:
    void follow();

    BoardStore& m_store;
    MenuStore m_menus;
    QPointer<CardMenuView> m_view;
    CardMenuActions m_actions;
};

} // namespace pinora

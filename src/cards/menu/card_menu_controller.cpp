#include "cards/menu/card_menu_controller.h"

#include "canvas/canvas_view.h"
#include "document/board_store.h"

namespace pinora {

CardMenu::CardMenu(BoardStore& store, CanvasView& canvas, QWidget* window, CardMenuActions actions,
                   QObject* parent)
    : QObject(parent), m_store(store), m_view(new CardMenuView(window)), m_actions(std::move(actions))
{
    m_actions.store = &store;
    canvas.setMenuHandler([this, &canvas](const CanvasMenuRequest& target, const QPoint& globalPos) {
        // While sketching the canvas is a drawing surface: its cards take no commands, and the
        // pane menu's commands (a new drawing among them) would throw the sketch away.
        if (canvas.drawingMode())
            return;
        open(target, globalPos);
    });
    connect(&canvas, &CanvasView::moveStarted, this, &CardMenu::close);
    connect(&store, &BoardStore::stateChanged, this, [this](const State& state, const State& previous) {
        if (state.currentBoardId != previous.currentBoardId)
            close();
    });
    connect(&m_menus, &MenuStore::changed, this, &CardMenu::follow);
    connect(m_view, &CardMenuView::dismissed, this, &CardMenu::close);
}

void CardMenu::open(const CanvasMenuRequest& target, const QPoint& globalPos)
{
    m_menus.open(globalPos.x(), globalPos.y(), target);
}

void CardMenu::follow()
{
    if (!m_view)
        return;
    const auto& menu = m_menus.menu();
    if (!menu) {
        m_view->dismiss();
        return;
    }
    // Built once, from the document as it is when the menu opens.
    CardMenuActions actions = m_actions;
    actions.now = QDateTime::currentDateTimeUtc();
    MenuModel model = buildMenuModel(m_store.state(), menu->target, actions);
    if (model.empty()) {
        m_view->dismiss();
        m_menus.close();
        return;
    }
    m_view->showModel(std::move(model), QPoint(menu->x, menu->y));
}

} // namespace pinora

#include "cards/board/board_color_toolbar.h"

#include "canvas/canvas_view.h"
#include "canvas/card_view.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/palette.h"

namespace pinora {

BoardColorToolbar::BoardColorToolbar(const QString& label, BoardStore& store, QWidget* parent)
    : CardToolbar(label, parent), m_store(store)
{
    m_noColor = new ToolbarButton(QStringLiteral("No colour"), Icon::CrossedCircle, this);
    m_noColor->setIcon(lineIcon(Icon::CrossedCircle, theme::danger, 14));
    add(m_noColor);
    m_colors = new ColorChooser(boardColors(), QStringLiteral("colour"), false, this);
    // In a toolbar the swatches stand in one row.
    m_colors->setFixedWidth(int(boardColors().size()) * 30 - 2);
    add(m_colors);
    connect(m_noColor, &QToolButton::clicked, this, [this] { pick(std::nullopt); });
    connect(m_colors, &ColorChooser::picked, this, &BoardColorToolbar::pick);
    setBoard(nullptr);
}

void BoardColorToolbar::setBoard(const BoardPtr& board)
{
    m_board = board;
    const std::optional<QString> color = board ? board->color : std::nullopt;
    m_colors->setValue(color);
    m_noColor->setActive(!color);
}

void BoardColorToolbar::pick(const std::optional<QString>& color)
{
    if (m_board)
        m_store.setBoardColor(m_board->id, color);
}

BoardColorMenu::BoardColorMenu(CardView& card, QString label) : m_card(card), m_label(std::move(label)) {}

void BoardColorMenu::setBoard(const BoardPtr& board)
{
    m_board = board;
    if (m_toolbar)
        m_toolbar->setBoard(board);
}

void BoardColorMenu::toggle()
{
    const CardViewContext& c = m_card.context();
    if (!m_open && !m_card.node()->selected)
        c.store->selectNodes(c.boardId, {m_card.nodeId()});
    m_open = !m_open;
    if (m_open && !m_toolbar) {
        m_toolbar = new BoardColorToolbar(m_label, *c.store);
        m_toolbar->setBoard(m_board);
        c.canvas->addToolbar(&m_card, m_toolbar);
    }
    if (m_toolbar)
        c.canvas->setToolbarEnabled(m_toolbar, m_open);
}

} // namespace pinora

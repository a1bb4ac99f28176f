#include "cards/board/board_colour_toolbar.h"

#include "canvas/canvas_view.h"
#include "canvas/card_view.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/palette.h"

namespace pinora {

BoardColourToolbar::BoardColourToolbar(const QString& label, BoardStore& store, QWidget* parent)
    : CardToolbar(label, parent), m_store(store)
{
    m_noColour = new ToolbarButton(QStringLiteral("No colour"), Icon::CrossedCircle, this);
    m_noColour->setIcon(lineIcon(Icon::CrossedCircle, theme::danger, 14));
    add(m_noColour);
    m_colours = new ColourChooser(boardColours(), QStringLiteral("colour"), false, this);
    // In a toolbar the swatches stand in one row.
    m_colours->setFixedWidth(int(boardColours().size()) * 30 - 2);
    add(m_colours);
    connect(m_noColour, &QToolButton::clicked, this, [this] { pick(std::nullopt); });
    connect(m_colours, &ColourChooser::picked, this, &BoardColourToolbar::pick);
    setBoard(nullptr);
}

void BoardColourToolbar::setBoard(const BoardPtr& board)
{
    m_board = board;
    const std::optional<QString> colour = board ? board->color : std::nullopt;
    m_colours->setValue(colour);
    m_noColour->setActive(!colour);
}

void BoardColourToolbar::pick(const std::optional<QString>& colour)
{
    if (m_board)
        m_store.setBoardColor(m_board->id, colour);
}

BoardColourMenu::BoardColourMenu(CardView& card, QString label) : m_card(card), m_label(std::move(label)) {}

void BoardColourMenu::setBoard(const BoardPtr& board)
{
    m_board = board;
    if (m_toolbar)
        m_toolbar->setBoard(board);
}

void BoardColourMenu::toggle()
{
    const CardViewContext& c = m_card.context();
    if (!m_open && !m_card.node()->selected)
        c.store->selectNodes(c.boardId, {m_card.nodeId()});
    m_open = !m_open;
    if (m_open && !m_toolbar) {
        m_toolbar = new BoardColourToolbar(m_label, *c.store);
        m_toolbar->setBoard(m_board);
        c.canvas->addToolbar(&m_card, m_toolbar);
    }
    if (m_toolbar)
        c.canvas->setToolbarEnabled(m_toolbar, m_open);
}

} // namespace pinora

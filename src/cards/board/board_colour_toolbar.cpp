#include "cards/board/board_colour_toolbar.h"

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

} // namespace pinora

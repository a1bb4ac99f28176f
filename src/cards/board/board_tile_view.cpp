#include "cards/board/board_tile_view.h"

#include "canvas/canvas_accessibility.h"
#include "canvas/canvas_view.h"
#include "canvas/icons.h"
#include "canvas/theme.h"
#include "cards/note/rich_text_layout.h"
#include "document/board_store.h"
#include "document/palette.h"
#include "document/selectors.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

namespace pinora {

namespace {

constexpr double kGlyphBox = 32;
constexpr double kButton = 13 + 2 * 4;

} // namespace

BoardTileView::BoardTileView(const CardViewContext& context, const NodePtr& node)
    : CardView(context, node), m_shell(this, this),
      m_rename(
          *this,
          [this](const QString& name) {
              if (m_board)
                  this->context().store->renameBoard(m_board->id, name);
          },
          [this] { update(); }),
      m_color(*this, QStringLiteral("Board style"))
{
    m_shell.setSelected(node->selected);
    m_shell.finishTransition();
    follow(context.store->state());
}

BoardTileView::~BoardTileView() = default;

QString BoardTileView::boardId() const
{
    const auto* d = node()->dataAs<BoardData>();
    return d ? d->boardId : QString();
}

QSizeF BoardTileView::cardSize() const
{
    return {node()->width.value_or(kDefaultWidth), node()->height.value_or(kDefaultHeight)};
}

QString BoardTileView::dropBoardId() const
{
    return m_board ? m_board->id : QString();
}

QString BoardTileView::countLabel(size_t count)
{
    return count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
}

QString BoardTileView::accessibleName() const
{
    return m_board ? QStringLiteral("Open board ") + m_board->name : nameText();
}

QString BoardTileView::nameText() const
{
    return m_board ? m_board->name : QStringLiteral("Missing board");
}

QString BoardTileView::countText() const
{
    return m_dropTarget ? QStringLiteral("Move here") : countLabel(m_count);
}

void BoardTileView::follow(const State& state)
{
    const QString id = boardId();
    const BoardPtr* found = state.boards.find(id);
    const BoardPtr board = found ? *found : nullptr;
    const size_t count = board ? cardCount(state, id) : 0;
    const bool drop = state.dropTarget && state.dropTarget->nodeId == nodeId();
    const bool changed = board != m_board || count != m_count || drop != m_dropTarget;
    const BoardPtr before = m_board;
    m_board = board;
    m_count = count;
    m_dropTarget = drop;
    setCursor(m_board ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (board != before && (!board || !before || board->name != before->name))
        accessibility::cardNameChanged(this);
    if (changed) {
        refreshTexts();
        m_color.setBoard(m_board);
        update();
    }
}

void BoardTileView::editRequested()
{
    // New board cards and the card menu's Rename start renaming.
    if (m_board)
        startRenaming();
}

void BoardTileView::documentChanged(const State& state, const State&)
{
    follow(state);
}

void BoardTileView::nodeChanged(const NodePtr& previous)
{
    if (previous->selected != node()->selected) {
        m_shell.setSelected(node()->selected);
        if (!node()->selected && m_color.isOpen())
            toggleColorToolbar();
    }
    if (previous->width != node()->width || previous->height != node()->height) {
        refreshTexts();
        layoutChanged();
    }
    if (previous->data != node()->data)
        follow(context().store->state());
}

void BoardTileView::refreshTexts()
{
    const QSizeF size = cardSize();
    const QFont nameFont = theme::uiFont(14, 500);
    QFont font = nameFont;
    if (!m_board)
        font.setItalic(true);
    const QFontMetricsF fm(font);
    m_name.setText(fm.elidedText(nameText(), Qt::ElideRight, size.width() - 2 * kPad));
    m_name.setTextFormat(Qt::PlainText);
    m_name.prepare(QTransform(), font);
    m_nameFont = font;
    m_countFont = theme::uiFont(12, m_dropTarget ? 500 : 400);
    m_countLine.setText(countText());
    m_countLine.setTextFormat(Qt::PlainText);
    m_countLine.prepare(QTransform(), m_countFont);
}

QRectF BoardTileView::renameButtonRect() const
{
    return QRectF(cardSize().width() - kPad - kButton + 4, kPad - 4 + (kGlyphBox - kButton) / 2, kButton,
                  kButton);
}

QRectF BoardTileView::colorButtonRect() const
{
    return renameButtonRect().translated(-kButton - 2, 0);
}

bool BoardTileView::buttonsShown() const
{
    return m_board && !renaming() && (m_hover || m_color.isOpen());
}

CardToolbar* BoardTileView::colorToolbar() const
{
    return m_color.toolbar();
}

void BoardTileView::hideColorButton()
{
    m_colorHidden = true;
    update();
}

bool BoardTileView::wantsPointerAt(const QPointF& local) const
{
    return (colorButtonShown() && colorButtonRect().contains(local)) ||
           (buttonsShown() && renameButtonRect().contains(local));
}

void BoardTileView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressedButton = 0;
    if (event->button() == Qt::LeftButton && buttonsShown()) {
        if (colorButtonShown() && colorButtonRect().contains(event->pos()))
            m_pressedButton = 1;
        else if (renameButtonRect().contains(event->pos()))
            m_pressedButton = 2;
    }
    if (m_pressedButton)
        event->accept();
    else
        event->ignore();
}

void BoardTileView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const int pressed = m_pressedButton;
    m_pressedButton = 0;
    if (pressed == 1 && colorButtonRect().contains(event->pos()))
        toggleColorToolbar();
    else if (pressed == 2 && renameButtonRect().contains(event->pos()))
        startRenaming();
}

void BoardTileView::clicked(Qt::KeyboardModifiers modifiers)
{
    // Shift and Cmd clicks only select; a missing board or a rename under way keeps the tile.
    if (renaming() || !m_board || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier)))
        return;
    context().store->switchBoard(m_board->id);
}

void BoardTileView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = true;
    m_shell.setHover(true);
    update();
    CardView::hoverEnterEvent(event);
}

void BoardTileView::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const QPointF p = event->pos();
    QString tip;
    if (colorButtonShown() && colorButtonRect().contains(p))
        tip = QStringLiteral("Colour");
    else if (buttonsShown() && renameButtonRect().contains(p))
        tip = QStringLiteral("Rename");
    if (tip != toolTip())
        setToolTip(tip);
    CardView::hoverMoveEvent(event);
}

void BoardTileView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = false;
    m_shell.setHover(false);
    update();
    CardView::hoverLeaveEvent(event);
}

// ---- Renaming ------------------------------------------------------------------------------------

void BoardTileView::startRenaming()
{
    if (renaming() || !m_board)
        return;
    const QSizeF size = cardSize();
    const double nameTop = size.height() - kPad - 18 - 20;
    m_rename.start(m_board->name, QStringLiteral("Board name"), theme::uiFont(14, 500),
                   QRectF(kPad - 4, nameTop - 4, size.width() - 2 * kPad + 8, 26));
    update();
}

// ---- Colour toolbar ------------------------------------------------------------------------------

void BoardTileView::toggleColorToolbar()
{
    m_color.toggle();
    update();
}

// ---- Painting --------------------------------------------------------------------------------------

void BoardTileView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QSizeF size = cardSize();
    const QRectF box(QPointF(0, 0), size);
    const std::optional<QString> color = m_board ? m_board->color : std::nullopt;
    if (m_dropTarget) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        theme::paintShadow(p, box, CardShell::kRadius, theme::Shadow::CardHover);
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), CardShell::kRadius + 1, CardShell::kRadius + 1);
        p.setPen(QPen(theme::accent, 1));
        p.setBrush(theme::card);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CardShell::kRadius, CardShell::kRadius);
        p.setBrush(theme::withAlpha(theme::accent, 0.1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CardShell::kRadius, CardShell::kRadius);
        p.restore();
    } else {
        m_shell.paint(p, box, color ? QColor(boardTint(*color)) : theme::cardTint);
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The glyph square.
    const QRectF square(kPad, kPad, kGlyphBox, kGlyphBox);
    QColor glyphInk = theme::inkMuted;
    if (color) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(*color));
        glyphInk = QColor(contrastInk(*color));
    } else {
        theme::paintShadow(p, square, theme::radius::button, theme::Shadow::Card);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::card);
    }
    p.drawRoundedRect(square, theme::radius::button, theme::radius::button);
    p.setBrush(glyphInk);
    p.drawPath(boardGlyphPath(QRectF(square.center() - QPointF(8, 8), QSizeF(16, 16))));

    if (buttonsShown()) {
        const QRectF c = colorButtonRect(), r = renameButtonRect();
        if (m_color.isOpen()) {
            p.setBrush(theme::withAlpha(theme::ink, 0.06));
            p.drawRoundedRect(c, theme::radius::small, theme::radius::small);
        }
        if (!m_colorHidden)
            paintIcon(p, Icon::Palette, c.adjusted(4, 4, -4, -4),
                      m_color.isOpen() ? theme::ink : theme::inkFaint);
        paintIcon(p, Icon::Pencil, r.adjusted(4, 4, -4, -4), theme::inkFaint);
    }

    // Name and count, pinned to the bottom.
    const double countTop = size.height() - kPad - 18;
    const double nameTop = countTop - 20;
    const QTransform& t = p.worldTransform();
    const double scale = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
    if (14 * scale < RichTextLayout::kGreekingPixels) {
        // Too small to read: the two lines as faint bars, as notes draw theirs.
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(kPad, nameTop + 6, m_name.size().width(), 8), theme::withAlpha(theme::ink, 0.35));
        p.fillRect(QRectF(kPad, countTop + 5, m_countLine.size().width(), 6),
                   theme::withAlpha(theme::inkMuted, 0.35));
        p.restore();
        return;
    }
    if (!renaming()) {
        p.setPen(m_board ? theme::ink : theme::inkFaint);
        p.setFont(m_nameFont);
        p.drawStaticText(QPointF(kPad, nameTop), m_name);
    }
    p.setPen(m_dropTarget ? theme::accent : theme::inkMuted);
    p.setFont(m_countFont);
    p.drawStaticText(QPointF(kPad, countTop), m_countLine);
    p.restore();
}

} // namespace pinora

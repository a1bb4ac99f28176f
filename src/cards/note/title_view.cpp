#include "cards/note/title_view.h"

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/note/rich_text_editor.h"
#include "cards/note/text_toolbars.h"
#include "cards/shell/resize_handles.h"
#include "document/board_store.h"
#include "document/palette.h"
#include "richtext/stored_html.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include <algorithm>

namespace pinora {

namespace {
constexpr double kRadius = 6;

Qt::Alignment alignmentOf(const QString& align)
{
    if (align == QLatin1String("left"))
        return Qt::AlignLeft;
    if (align == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}
} // namespace

TitleView::TitleView(const CardViewContext& context, const NodePtr& node) : TextCardView(context, node)
{
    relayout();
    if (node->selected)
        updateHandles();
    followSelection();
}

RichTextStyle TitleView::textStyle() const
{
    const auto* d = node()->dataAs<TitleData>();
    RichTextStyle style;
    style.schema = RichTextSchema::Title;
    style.fontSize = d ? d->fontSize : 24;
    style.color = inkColor();
    style.align = alignmentOf(d ? d->align : QStringLiteral("center"));
    style.placeholder = QStringLiteral("Title");
    style.placeholderColor = theme::withAlpha(style.color, 0.4);
    return style;
}

double TitleView::textHeight() const
{
    return m_editing.active() ? m_editing.contentHeight() : m_text.size().height();
}

QTransform TitleView::blockTransform() const
{
    QTransform t;
    const double turn = rotation();
    if (turn == 90) {
        t.translate(m_block.height(), 0);
        t.rotate(90);
    } else if (turn == -90) {
        t.translate(0, m_block.width());
        t.rotate(-90);
    }
    return t;
}

QPointF TitleView::textTopLeft() const
{
    return QPointF(kPadX, (m_block.height() - textHeight()) / 2);
}

std::optional<CardSilhouette> TitleView::silhouette() const
{
    if (rotation() != 0)
        return std::nullopt;
    const auto* d = node()->dataAs<TitleData>();
    CardSilhouette s;
    if (d && d->background)
        s.fill = QColor(*d->background);
    s.radius = kRadius;
    if (d && !d->html.isEmpty()) {
        s.text = QRectF(kPadX, kPadY, m_block.width() - 2 * kPadX, m_block.height() - 2 * kPadY);
        s.lineHeight = textStyle().fontSize * 1.25;
        s.ink = inkColor();
    }
    return s;
}

void TitleView::startEditing(std::optional<QPointF> caretAt)
{
    if (m_editing.active())
        return;
    const auto* d = node()->dataAs<TitleData>();
    const QTransform t = blockTransform();
    QTransform turn = t;
    turn.setMatrix(t.m11(), t.m12(), 0, t.m21(), t.m22(), 0, 0, 0, 1);
    m_editing.start(d ? d->html : QString(), textStyle(), t.map(textTopLeft()), m_block.width() - 2 * kPadX,
                    turn, caretAt);
}

TitleToolbar* TitleView::toolbar() const
{
    return static_cast<TitleToolbar*>(styleToolbar());
}

TextToolbarBase* TitleView::makeToolbar(bool inColumn)
{

    return new TitleToolbar(*context().store, context().boardId, nodeId(), !inColumn);
}

void TitleView::placeToolbar(CanvasView& canvas, bool inColumn)
{
    if (inColumn)
        return;
    const double turn = rotation();
    canvas.setToolbarSide(styleToolbar(), turn == 90    ? CanvasView::ToolbarSide::Right
                                          : turn == -90 ? CanvasView::ToolbarSide::Left
                                                        : CanvasView::ToolbarSide::Above);
}

double TitleView::rotation() const
{
    const auto* d = node()->dataAs<TitleData>();
    return d && d->rotation ? *d->rotation : 0;
}

QColor TitleView::inkColor() const
{
    const auto* d = node()->dataAs<TitleData>();
    if (d && d->color)
        return QColor(*d->color);
    if (d && d->background)
        return QColor(contrastInk(*d->background));
    return theme::ink;
}

void TitleView::relayout()
{
    const auto* d = node()->dataAs<TitleData>();
    const bool turned = rotation() != 0;
    // Turned, the block takes its width from the stored height and its minimum height from
    // the stored width.
    const double width =
        turned ? node()->height.value_or(kDefaultWidth) : node()->width.value_or(kDefaultWidth);
    const double minHeight = turned ? node()->width.value_or(0) : node()->height.value_or(0);
    const RichTextStyle style = textStyle();
    m_text.update(d ? d->html : QString(), style, width - 2 * kPadX);
    if (m_editing.active()) {
        // The live editor's text decides the height.
        m_editing.setStyle(style);
        m_editing.place(QPointF(kPadX, 0), width - 2 * kPadX);
    }
    // A size the canvas measured stands until the text is first drawn (see NoteView).
    const auto& measured = node()->measured;
    QSizeF size;
    const bool first = !m_editing.active() && !m_text.laidOut() && m_size.isEmpty();
    if (first && measured && (turned ? measured->height == width : measured->width == width)) {
        size = QSizeF(measured->width, measured->height);
        m_block = turned ? QSizeF(size.height(), size.width()) : size;
    } else if (first && context().offScreen) {
        // Far from the view: one line of text until the layout is completed.
        m_estimated = true;
        m_block = QSizeF(width, std::max(minHeight, style.fontSize * 1.25 + 2 * kPadY));
        size = turned ? QSizeF(std::max(node()->width.value_or(0), m_block.height()), width) : m_block;
    } else {
        m_estimated = false;
        m_block = QSizeF(width, std::max(minHeight, textHeight() + 2 * kPadY));
        size = turned ? QSizeF(std::max(node()->width.value_or(0), m_block.height()), width) : m_block;
    }
    updateHandles();
    if (m_editing.active()) {
        const QTransform t = blockTransform();
        QTransform turn = t;
        turn.setMatrix(t.m11(), t.m12(), 0, t.m21(), t.m22(), 0, 0, 0, 1);
        m_editing.place(t.map(textTopLeft()), width - 2 * kPadX, turn);
    }
    if (size != m_size) {
        m_size = size;
        layoutChanged();
    }
    update();
}

QString TitleView::accessibleName() const
{
    const auto* d = node()->dataAs<TitleData>();
    const QString text = d ? noteHtmlToPlainText(d->html) : QString();
    return text.isEmpty() ? CardView::accessibleName() : text;
}

void TitleView::completeLayout()
{
    if (m_editing.active())
        return;
    if (m_text.laidOut() && !m_estimated)
        return;
    m_text.size(); // lays the text out, so relayout() takes the real size
    m_estimated = false;
    relayout();
}

void TitleView::updateHandles()
{
    // Made on first selection, then kept in step with the rotation.
    if (!m_handles && !node()->selected)
        return;
    if (!m_handles)
        m_handles = new ResizeHandles(this, {});
    ResizeHandles::Options o;
    o.sides = ResizeHandles::Left | ResizeHandles::Right | ResizeHandles::Top | ResizeHandles::Bottom;
    // A step may not squeeze the block below its text plus the vertical margins.
    auto textFloor = [this] { return textHeight() + 2 * kPadY; };
    if (rotation() == 0) {
        o.minWidth = kMinLength;
        o.veto = [this, textFloor](const QRectF& box) {
            return box.height() >= textFloor() || box.height() >= m_size.height();
        };
    } else {
        o.minHeight = kMinLength;
        o.veto = [this, textFloor](const QRectF& box) {
            return box.width() >= textFloor() || box.width() >= m_size.width();
        };
    }
    m_handles->setOptions(std::move(o));
}

void TitleView::nodeChanged(const NodePtr& previous)
{
    if (previous->data != node()->data || previous->width != node()->width ||
        previous->height != node()->height)
        relayout();
    if (previous->selected != node()->selected) {
        updateHandles();
        if (m_handles)
            m_handles->follow();
        update();
    }
    if (previous->selected != node()->selected || previous->data != node()->data)
        followSelection();
    if (toolbar() && previous->data != node()->data)
        toolbar()->setNode(*node());
}

void TitleView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const auto* d = node()->dataAs<TitleData>();
    const double turn = rotation();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Into the upright block's frame.
    if (turn == 90) {
        p.translate(m_block.height(), 0);
        p.rotate(90);
    } else if (turn == -90) {
        p.translate(0, m_block.width());
        p.rotate(-90);
    }
    const QRectF block(QPointF(0, 0), m_block);
    const bool selected = node()->selected;
    if (d && d->background) {
        if (!selected)
            theme::paintShadow(p, block, kRadius, m_hover ? theme::Shadow::CardHover : theme::Shadow::Card);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(*d->background));
        p.drawRoundedRect(block, kRadius, kRadius);
    } else if (m_hover && !selected) {
        p.setPen(QPen(theme::lineStrong, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
    if (selected) {
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(block.adjusted(-1, -1, 1, 1), kRadius + 1, kRadius + 1);
    }
    if (!m_text.laidOut()) {
        // The size came from the measured one or an estimate; lay out for real once drawn.
        QTimer::singleShot(0, this, [this] { completeLayout(); });
    }
    if (!m_editing.active())
        m_text.draw(p, textTopLeft());
    p.restore();
}

void TitleView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = true;
    update();
    CardView::hoverEnterEvent(event);
}

void TitleView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = false;
    update();
    CardView::hoverLeaveEvent(event);
}

} // namespace pinora

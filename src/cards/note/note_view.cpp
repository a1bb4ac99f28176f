#include "cards/note/note_view.h"

#include "canvas/theme.h"
#include "cards/shell/resize_handles.h"
#include "document/palette.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

namespace pinora {

NoteView::NoteView(const CardViewContext& context, const NodePtr& node) : CardView(context, node), m_shell(this, this)
{
    setCursor(Qt::IBeamCursor);
    relayout();
    if (node->selected)
        ensureHandles();
    m_shell.setSelected(node->selected);
    m_shell.finishTransition();
}

QColor NoteView::inkColour() const
{
    const auto* d = node()->dataAs<TextData>();
    if (d && d->background)
        return QColor(contrastInk(*d->background));
    return theme::ink;
}

ResizeHandles* NoteView::ensureHandles()
{
    // Made on first selection: most cards of a large board are never resized.
    if (!m_handles) {
        ResizeHandles::Options options;
        options.sides = ResizeHandles::Left | ResizeHandles::Right;
        options.minWidth = kMinWidth;
        m_handles = new ResizeHandles(this, options);
    }
    return m_handles;
}

void NoteView::relayout()
{
    const auto* d = node()->dataAs<TextData>();
    const double width = node()->width.value_or(kDefaultWidth);
    RichTextLayout::Style style;
    style.schema = RichTextSchema::Note;
    style.fontSize = d ? d->fontSize : 15;
    style.colour = inkColour();
    style.placeholder = QStringLiteral("Type something…");
    style.placeholderColour = (d && d->background) ? theme::withAlpha(style.colour, 0.4) : theme::inkFaint;
    m_text.update(d ? d->html : QString(), style, width - 2 * kPadX);
    // A size the canvas measured for these very contents stands until the text is drawn.
    const auto& measured = node()->measured;
    const bool known = !m_text.laidOut() && measured && measured->width == width && m_size.isEmpty();
    const QSizeF size = known ? QSizeF(width, measured->height) : QSizeF(width, m_text.size().height() + 2 * kPadY);
    if (size != m_size) {
        m_size = size;
        layoutChanged();
    }
    update();
}

void NoteView::nodeChanged(const NodePtr& previous)
{
    if (previous->data != node()->data || previous->width != node()->width)
        relayout();
    if (previous->selected != node()->selected) {
        m_shell.setSelected(node()->selected);
        ensureHandles()->follow();
    }
}

void NoteView::paintCard(QPainter& p, const QStyleOptionGraphicsItem* option)
{
    const auto* d = node()->dataAs<TextData>();
    const QRectF box(QPointF(0, 0), m_size);
    m_shell.paint(p, box, shellFill(d ? d->background : std::nullopt));
    if (!m_text.laidOut()) {
        // The size came from the measured one; check it once the text is laid out.
        const double height = m_text.size().height() + 2 * kPadY;
        if (height != m_size.height())
            QTimer::singleShot(0, this, [this, height] {
                m_size.setHeight(height);
                layoutChanged();
            });
    }
    m_text.draw(p, QPointF(kPadX, kPadY), option->exposedRect);
}

void NoteView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(true);
    CardView::hoverEnterEvent(event);
}

void NoteView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_shell.setHover(false);
    CardView::hoverLeaveEvent(event);
}

} // namespace pinora

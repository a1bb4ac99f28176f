#include "cards/note/note_view.h"

#include "canvas/theme.h"
#include "cards/shell/resize_handles.h"
#include "document/palette.h"
#include "richtext/stored_html.h"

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

QString NoteView::accessibleName() const
{
    const auto* d = node()->dataAs<TextData>();
    const QString text = d ? noteHtmlToPlainText(d->html) : QString();
    return text.isEmpty() ? CardView::accessibleName() : text;
}

void NoteView::completeLayout()
{
    const double height = m_text.size().height() + 2 * kPadY;
    m_estimated = false;
    if (height != m_size.height()) {
        m_size.setHeight(height);
        layoutChanged();
    }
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
    const bool first = !m_text.laidOut() && m_size.isEmpty();
    QSizeF size;
    if (first && measured && measured->width == width) {
        size = QSizeF(width, measured->height);
    } else if (first && context().offScreen) {
        // Far from the view: one line of text until the layout is completed.
        size = QSizeF(width, style.fontSize * 1.6 + 2 * kPadY);
        m_estimated = true;
    } else {
        size = QSizeF(width, m_text.size().height() + 2 * kPadY);
        m_estimated = false;
    }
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
        // The size came from the measured one or an estimate; check it once the text is laid out.
        QTimer::singleShot(0, this, [this] { completeLayout(); });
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

#include "cards/note/note_view.h"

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

namespace pinora {

NoteView::NoteView(const CardViewContext& context, const NodePtr& node)
    : TextCardView(context, node), m_shell(this, this)
{
    relayout();
    if (node->selected)
        ensureHandles();
    m_shell.setSelected(node->selected);
    m_shell.finishTransition();
    followSelection();
}

RichTextStyle NoteView::textStyle() const
{
    const auto* d = node()->dataAs<TextData>();
    RichTextStyle style;
    style.schema = RichTextSchema::Note;
    style.fontSize = d ? d->fontSize : 15;
    style.color = inkColor();
    style.placeholder = QStringLiteral("Type something…");
    style.placeholderColor = (d && d->background) ? theme::withAlpha(style.color, 0.4) : theme::inkFaint;
    return style;
}

void NoteView::startEditing(std::optional<QPointF> caretAt)
{
    if (m_editing.active())
        return;
    const auto* d = node()->dataAs<TextData>();
    const double width = node()->width.value_or(kDefaultWidth) - 2 * kPadX;
    m_editing.start(d ? d->html : QString(), textStyle(), QPointF(kPadX, kPadY), width, {}, caretAt);
}

NoteToolbar* NoteView::toolbar() const
{
    return static_cast<NoteToolbar*>(styleToolbar());
}

TextToolbarBase* NoteView::makeToolbar(bool inColumn)
{
    Q_UNUSED(inColumn);
    return new NoteToolbar(*context().store, context().boardId, nodeId());
}

QColor NoteView::inkColor() const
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
    if (m_editing.active())
        return;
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
    const RichTextStyle style = textStyle();
    m_text.update(d ? d->html : QString(), style, width - 2 * kPadX);
    if (m_editing.active()) {
        // The live editor's text decides the height.
        m_editing.setStyle(style);
        m_editing.place(QPointF(kPadX, kPadY), width - 2 * kPadX);
        const QSizeF size(width, m_editing.contentHeight() + 2 * kPadY);
        m_estimated = false;
        if (size != m_size) {
            m_size = size;
            layoutChanged();
        }
        update();
        return;
    }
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
        followSelection();
    }
    if (toolbar() && previous->data != node()->data)
        toolbar()->setNode(*node());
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
    if (!m_editing.active())
        m_text.draw(p, QPointF(kPadX, kPadY), option->exposedRect);
}

std::optional<CardSilhouette> NoteView::silhouette() const
{
    const auto* d = node()->dataAs<TextData>();
    CardSilhouette s;
    s.fill = shellFill(d ? d->background : std::nullopt);
    s.radius = CardShell::kRadius;
    if (d && !d->html.isEmpty()) {
        // Lines at the body's line height over the text's box; no layout is needed for that.
        s.text = QRectF(kPadX, kPadY, m_size.width() - 2 * kPadX, m_size.height() - 2 * kPadY);
        s.lineHeight = textStyle().fontSize * 1.6; // body lines are 160 %
        s.ink = inkColor();
    }
    return s;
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

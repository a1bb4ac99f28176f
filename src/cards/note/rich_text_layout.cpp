#include "cards/note/rich_text_layout.h"

#include "canvas/theme.h"
#include "richtext/html_reader.h"
#include "richtext/text_document_bridge.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <cmath>

namespace pinora {

RichTextLayout::RichTextLayout() = default;
RichTextLayout::~RichTextLayout() = default;

bool RichTextLayout::update(const QString& html, const Style& style, double width)
{
    if (m_built && html == m_html && style == m_style && width == m_width)
        return false;
    m_contentDirty = m_contentDirty || !m_built || html != m_html || !(style == m_style);
    m_html = html;
    m_style = style;
    m_width = width;
    m_built = true;
    m_dirty = true;
    return true;
}

void RichTextLayout::ensure() const
{
    if (!m_dirty)
        return;
    auto* self = const_cast<RichTextLayout*>(this);
    if (m_contentDirty)
        self->rebuild();
    self->m_contentDirty = false;
    self->m_doc->setTextWidth(std::max(1.0, m_width));
    self->m_size = m_doc->documentLayout()->documentSize();
    self->collectLines();
    self->m_dirty = false;
}

QSizeF RichTextLayout::size() const
{
    ensure();
    return m_size;
}

bool RichTextLayout::isEmpty() const
{
    ensure();
    return m_empty;
}

QTextDocument* RichTextLayout::document() const
{
    ensure();
    return m_doc.get();
}

void RichTextLayout::collectLines()
{
    m_lines.clear();
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const QPointF origin = layout->position();
        const QColor color = m_empty ? m_style.placeholderColor : m_style.color;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QRectF r = line.naturalTextRect().translated(origin);
            if (r.width() <= 0)
                continue;
            // A bar half as high as the line, where the x-height sits.
            r.setTop(r.top() + r.height() * 0.3);
            r.setHeight(line.height() * 0.4);
            m_lines.push_back({r, color});
        }
    }
}

void RichTextLayout::rebuild()
{
    const bool note = m_style.schema == RichTextSchema::Note;
    const RichTextDocument content = readHtml(m_html, m_style.schema);
    m_empty = isEmptyContent(content) && m_html.isEmpty();

    m_doc = std::make_unique<QTextDocument>();
    m_doc->setUndoRedoEnabled(false);
    setupTypography(*m_doc, m_style);

    if (m_empty) {
        // The placeholder sits in the first, empty paragraph.
        QTextCursor c(m_doc.get());
        QTextCharFormat f;
        f.setForeground(m_style.placeholderColor);
        QTextBlockFormat bf;
        bf.setLineHeight(note ? 160 : 125, QTextBlockFormat::ProportionalHeight);
        bf.setAlignment(m_style.align);
        c.setBlockFormat(bf);
        c.insertText(m_style.placeholder, f);
        return;
    }
    loadTextDocument(*m_doc, content);
    applyTypography(*m_doc, m_style);
}

void RichTextLayout::draw(QPainter& painter, const QPointF& topLeft, const QRectF& clip) const
{
    ensure();
    const QTransform& t = painter.worldTransform();
    const double scale = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
    painter.save();
    painter.translate(topLeft);
    if (m_style.fontSize * scale < kGreekingPixels) {
        painter.setPen(Qt::NoPen);
        for (const Line& line : m_lines) {
            QColor c = line.color;
            c.setAlphaF(c.alphaF() * 0.35f);
            painter.fillRect(line.rect, c);
        }
        painter.restore();
        return;
    }
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, m_style.color);
    if (!clip.isNull())
        ctx.clip = clip.translated(-topLeft);
    m_doc->documentLayout()->draw(&painter, ctx);
    if (!m_empty)
        paintQuoteRules(painter, *m_doc, m_style, QPointF(0, 0));
    painter.restore();
}

} // namespace pinora

/*
 * Measures and draws the text and picture band of link previews. pictureBandHeight sizes the
 * picture band. WrappedText wraps its text with QTextLayout once, when constructed, and keeps at
 * most maxLines as prepared static text with their widths. It then paints those lines at a fixed
 * line pitch.
 */
#include "cards/link/link_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pinora {

double pictureBandHeight(double cardWidth, double imageWidth, double imageHeight)
{
    // On a 320-wide card, a 1200 x 630 picture has ratio 0.525, giving 168. An unknown width uses
    // 0.5, giving 160.
    const double ratio = imageWidth > 0 ? imageHeight / imageWidth : 0.5;
    return std::floor(cardWidth * std::min(0.75, std::max(0.5, ratio)) + 0.5);
}

WrappedText::WrappedText(const QString& text, const QFont& font, double width, int maxLines,
                         double lineHeight)
    : m_font(font), m_lineHeight(lineHeight)
{
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
    // Font metrics are stored even when nothing is laid out, so baseline still answers for an
    // empty block.
    if (text.isEmpty() || maxLines <= 0 || width <= 0)
        return;

    QTextLayout layout(text, font);
    QTextOption option;
    // Long words (addresses, runs without spaces) break anywhere rather than leave the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    std::vector<std::pair<int, int>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
        // Lays out one line past the limit, just enough to learn that the text needs more lines.
        if (int(spans.size()) > maxLines)
            break;
    }
    layout.endLayout();

    m_elided = int(spans.size()) > maxLines;
    const int shown = std::min<int>(int(spans.size()), maxLines);
    for (int i = 0; i < shown; ++i) {
        // On elided text, the last shown line takes all the remaining text, so elidedText can cut
        // it to the width.
        QString part = i == shown - 1 && m_elided ? text.mid(spans[size_t(i)].first)
                                                  : text.mid(spans[size_t(i)].first, spans[size_t(i)].second);
        // Spaces left at a wrap point are trimmed, so the width and the ellipsis end at the last
        // word.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        // The ellipsis is appended before eliding, so it stays when the text fits. When it does
        // not fit, elidedText cuts the text and ends it with its own ellipsis.
        if (i == shown - 1 && m_elided)
            part = metrics.elidedText(part + QChar(0x2026), Qt::ElideRight, width);
        Line l;
        l.text = part;
        l.glyphs.setText(part);
        l.glyphs.setTextFormat(Qt::PlainText);
        l.glyphs.prepare(QTransform(), font);
        l.width = std::min(width, metrics.horizontalAdvance(part));
        m_lines.push_back(std::move(l));
    }
}

double WrappedText::baseline(int line) const
{
    // Each line's glyphs sit centred in its line box, as a browser places them.
    return line * m_lineHeight + (m_lineHeight - m_ascent - m_descent) / 2 + m_ascent;
}

void WrappedText::paint(QPainter& painter, const QPointF& at) const
{
    painter.setFont(m_font);
    // drawStaticText places the text by its top, so each baseline is moved up by the ascent.
    for (int i = 0; i < lineCount(); ++i)
        painter.drawStaticText(QPointF(at.x(), at.y() + baseline(i) - m_ascent), m_lines[size_t(i)].glyphs);
}

} // namespace pinora

#pragma once

#include <QFont>
#include <QPointF>
#include <QStaticText>
#include <QString>

#include <vector>

namespace pinora {

// The height of a link preview's picture band: the picture's height-to-width ratio held
// between 0.5 and 0.75, times the card width, rounded; 0.5 of the width for a picture of
// unknown width.
double pictureBandHeight(double cardWidth, double imageWidth, double imageHeight);

// Text wrapped into at most a number of lines of a fixed height, the last cut with an
// ellipsis when the text needs more; ready to paint (glyphs laid out once).
class WrappedText {
public:
    WrappedText() = default;
    WrappedText(const QString& text, const QFont& font, double width, int maxLines, double lineHeight);

    bool isEmpty() const { return m_lines.empty(); }
    int lineCount() const { return int(m_lines.size()); }
    double height() const { return lineCount() * m_lineHeight; }
    double lineHeight() const { return m_lineHeight; }
    // The drawn width of a line and where its baseline sits below the block's top.
    double lineWidth(int line) const { return m_lines[size_t(line)].width; }
    double baseline(int line) const;
    const QString& lineText(int line) const { return m_lines[size_t(line)].text; }
    bool elided() const { return m_elided; }

    // Paints the lines with the painter's pen, the block's top-left corner at `at`.
    void paint(QPainter& painter, const QPointF& at) const;

private:
    struct Line {
        QString text;
        QStaticText glyphs;
        double width = 0;
    };
    std::vector<Line> m_lines;
    QFont m_font;
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_descent = 0;
    bool m_elided = false;
};

} // namespace pinora

#pragma once

#include "cards/note/rich_text_typography.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

namespace pinora {

// The read-only layout of a note's or title's stored HTML: a QTextDocument styled with the
// card's typography, laid out once per (html, size, width, colour) and drawn from then on.
class RichTextLayout {
public:
    using Style = RichTextStyle;

    RichTextLayout();
    ~RichTextLayout();

    // Takes new inputs; true when they differ from the last ones. The layout itself is made
    // when it is first needed (size(), draw()), so a board opens without laying out text that a
    // known size already describes.
    bool update(const QString& html, const Style& style, double width);
    bool laidOut() const { return !m_dirty; }
    QSizeF size() const;
    bool isEmpty() const;
    // Below this on-screen text size, lines are drawn as faint bars instead of glyphs: nothing
    // is legible there, and a zoomed-out board of thousands of cards stays fast.
    static constexpr double kGreekingPixels = 4.5;
    void draw(QPainter& painter, const QPointF& topLeft, const QRectF& clip = {}) const;
    QTextDocument* document() const;

private:
    void ensure() const;
    void rebuild();
    void collectLines();

    std::unique_ptr<QTextDocument> m_doc;
    QString m_html;
    Style m_style;
    double m_width = -1;
    QSizeF m_size;
    bool m_empty = true;
    bool m_built = false;
    bool m_dirty = true;
    bool m_contentDirty = true;
    struct Line {
        QRectF rect;
        QColor color;
    };
    std::vector<Line> m_lines; // for greeked drawing
};

} // namespace pinora

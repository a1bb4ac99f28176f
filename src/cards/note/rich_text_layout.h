#pragma once

#include "richtext/rich_text_document.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

namespace pinora {

// The read-only layout of a note's or title's stored HTML: a QTextDocument styled with the
// card's typography, laid out once per (html, size, width, colour) and drawn from then on.
class RichTextLayout {
public:
    struct Style {
        RichTextSchema schema = RichTextSchema::Note;
        double fontSize = 15;
        QColor colour;
        Qt::Alignment align = Qt::AlignLeft;
        QString placeholder;
        QColor placeholderColour;
        bool operator==(const Style&) const = default;
    };

    RichTextLayout();
    ~RichTextLayout();

    // Lays out again only when something changed; true when it did.
    bool update(const QString& html, const Style& style, double width);
    QSizeF size() const { return m_size; }
    bool isEmpty() const { return m_empty; }
    void draw(QPainter& painter, const QPointF& topLeft, const QRectF& clip = {}) const;
    QTextDocument* document() const { return m_doc.get(); }

private:
    void rebuild();

    std::unique_ptr<QTextDocument> m_doc;
    QString m_html;
    Style m_style;
    double m_width = -1;
    QSizeF m_size;
    bool m_empty = true;
    bool m_built = false;
};

} // namespace pinora

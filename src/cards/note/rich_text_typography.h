#pragma once

#include "richtext/rich_text_document.h"

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;
class QTextCharFormat;
class QTextDocument;

namespace pinora {

// How a note's or title's rich text looks: the card's size, ink and alignment, and the
// placeholder an empty text shows.
struct RichTextStyle {
    RichTextSchema schema = RichTextSchema::Note;
    double fontSize = 15;
    QColor color;
    Qt::Alignment align = Qt::AlignLeft;
    QString placeholder;
    QColor placeholderColor;
    bool operator==(const RichTextStyle&) const = default;
};

// The document-wide type: default font, list indent, wrapping and alignment.
void setupTypography(QTextDocument& doc, const RichTextStyle& style);

// Gives every block its spacing and line height and every run the type of its block (heading
// sizes, bold weights, quote ink). Only what differs is touched, so a document already in
// shape is left alone and the editor's history gets no empty steps.
//
// The marks stay readable from the formats: bold is a weight of DemiBold and up, and the
// semibold of plain heading and title text is drawn from just below it.
void applyTypography(QTextDocument& doc, const RichTextStyle& style);

// The format a run takes in a block of this heading level (0 for none), keeping its marks.
QTextCharFormat typesetCharFormat(const QTextCharFormat& format, int headingLevel,
                                  const RichTextStyle& style);

// Draws the 2 px rule at the left of every blockquote; origin is where the document's top-left
// corner is drawn.
void paintQuoteRules(QPainter& painter, const QTextDocument& doc, const RichTextStyle& style,
                     const QPointF& origin);

} // namespace pinora

#include "cards/note/rich_text_typography.h"

#include "canvas/theme.h"
#include "richtext/text_document_bridge.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace pinora {

namespace {

// Plain text of headings and titles is semibold, yet must not read as the bold mark
// (DemiBold and up); the font matcher draws this weight with the semibold face.
constexpr int kPlainSemibold = QFont::DemiBold - 1;

bool isNote(const RichTextStyle& style)
{
    return style.schema == RichTextSchema::Note;
}

QTextBlockFormat blockFormatFor(const QTextBlock& block, bool first, bool afterHeading,
                                const RichTextStyle& style)
{
    const bool note = isNote(style);
    const double em = style.fontSize;
    QTextBlockFormat bf = block.blockFormat();
    const int heading = note ? bf.headingLevel() : 0;
    const QTextList* list = block.textList();
    double gap = note ? 0.4 : 0.15;
    if (afterHeading)
        gap = 0.25;
    if (list && list->itemNumber(block) > 0)
        gap = note ? 0.15 : 0.25;
    bf.setTopMargin(first ? 0 : gap * em);
    bf.setBottomMargin(0);
    bf.setAlignment(style.align);
    double lineHeight = note ? 160 : 125;
    if (heading == 1)
        lineHeight = 130;
    else if (heading == 2)
        lineHeight = 135;
    bf.setLineHeight(lineHeight, QTextBlockFormat::ProportionalHeight);
    const int quote = bf.property(QTextFormat::BlockQuoteLevel).toInt();
    double left = quote > 0 ? quote * (0.75 * em + 2) : 0;
    // The document's indent is the bullet lists'; numbered lists sit a little further in.
    if (list && list->format().style() <= QTextListFormat::ListDecimal)
        left += (note ? 1.5 - 1.4 : 1.3 - 1.1) * em;
    bf.setLeftMargin(left);
    return bf;
}

} // namespace

void setupTypography(QTextDocument& doc, const RichTextStyle& style)
{
    const bool note = isNote(style);
    const double em = style.fontSize;
    doc.setDocumentMargin(0);
    QFont base = theme::uiFont(em, note ? 400 : 600);
    if (!note)
        base.setLetterSpacing(QFont::AbsoluteSpacing, -0.025 * em);
    doc.setDefaultFont(base);
    doc.setIndentWidth((note ? 1.4 : 1.1) * em);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(style.align);
    doc.setDefaultTextOption(option);
}

QTextCharFormat typesetCharFormat(const QTextCharFormat& format, int heading, const RichTextStyle& style)
{
    const bool note = isNote(style);
    const double em = style.fontSize;
    QTextCharFormat f = format;
    const bool bold = textMarksOf(format) & mark::Bold;
    f.clearProperty(QTextFormat::FontPointSize);
    f.clearProperty(QTextFormat::FontPixelSize);
    f.clearProperty(QTextFormat::FontLetterSpacing);
    f.clearProperty(QTextFormat::FontLetterSpacingType);
    f.clearProperty(QTextFormat::FontWeight);
    if (note && heading > 0) {
        f.setFontPointSize(theme::pointsForPixels((heading == 1 ? 1.35 : 1.15) * em));
        f.setFontWeight(bold ? QFont::DemiBold : kPlainSemibold);
        if (heading == 1) {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(-0.01 * 1.35 * em);
        }
    } else if (bold) {
        f.setFontWeight(note ? QFont::DemiBold : QFont::ExtraBold);
    } else if (!note) {
        f.setFontWeight(kPlainSemibold);
    }
    return f;
}

void applyTypography(QTextDocument& doc, const RichTextStyle& style)
{
    const bool note = isNote(style);
    QTextCursor edit(&doc);
    bool editing = false;
    auto begin = [&] {
        if (!editing) {
            edit.beginEditBlock();
            editing = true;
        }
    };
    bool first = true;
    bool afterHeading = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat wanted = blockFormatFor(block, first, afterHeading, style);
        const QTextBlockFormat current = block.blockFormat();
        if (wanted != current) {
            begin();
            QTextCursor c(block);
            c.setBlockFormat(wanted);
        }
        const int heading = note ? wanted.headingLevel() : 0;
        const int quote = wanted.property(QTextFormat::BlockQuoteLevel).toInt();
        const QColor quoteInk = theme::withAlpha(style.color, 0.85);
        // Runs first collected: changing a format may merge fragments under the iterator.
        std::vector<std::pair<int, int>> ranges;
        std::vector<QTextCharFormat> formats;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            QTextCharFormat f = typesetCharFormat(frag.charFormat(), heading, style);
            if (quote > 0)
                f.setForeground(quoteInk);
            else
                f.clearForeground();
            if (f != frag.charFormat()) {
                ranges.emplace_back(frag.position(), frag.position() + frag.length());
                formats.push_back(f);
            }
        }
        for (size_t k = 0; k < ranges.size(); ++k) {
            begin();
            QTextCursor c(&doc);
            c.setPosition(ranges[k].first);
            c.setPosition(ranges[k].second, QTextCursor::KeepAnchor);
            c.setCharFormat(formats[k]);
        }
        // The block's own format serves an empty block's caret.
        const QTextCharFormat blockChar = typesetCharFormat(block.charFormat(), heading, style);
        if (blockChar != block.charFormat()) {
            begin();
            QTextCursor c(block);
            c.setBlockCharFormat(blockChar);
        }
        afterHeading = heading > 0;
        first = false;
    }
    if (editing)
        edit.endEditBlock();
}

void paintQuoteRules(QPainter& painter, const QTextDocument& doc, const RichTextStyle& style,
                     const QPointF& origin)
{
    const double step = 0.75 * style.fontSize + 2;
    const QColor rule = theme::withAlpha(theme::lineStrong, 0.85);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int quote = block.blockFormat().property(QTextFormat::BlockQuoteLevel).toInt();
        if (quote <= 0)
            continue;
        // The rule runs through the gap above a block that continues the same quote.
        QRectF box = layout->blockBoundingRect(block);
        const QTextBlock previous = block.previous();
        if (previous.isValid() &&
            previous.blockFormat().property(QTextFormat::BlockQuoteLevel).toInt() >= quote)
            box.setTop(box.top() - block.blockFormat().topMargin());
        for (int level = 0; level < quote; ++level)
            painter.fillRect(QRectF(origin.x() + level * step, origin.y() + box.top(), 2, box.height()),
                             rule);
    }
}

} // namespace pinora

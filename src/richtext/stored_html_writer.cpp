/*
 * Writes a document tree out as stored HTML, the only spelling the strict reader accepts back.
 * writeBlocks recurses through containers and hands each paragraph or heading to writeInlines.
 * writeInlines nests mark tags in the fixed Bold, Italic, Underline, Strike order and keeps open
 * the tags a run shares with the one before. appendEscapedText escapes text here and also for the
 * plain-text conversion.
 */
#include "richtext/stored_html_writer.h"

namespace pinora {

namespace {

QLatin1StringView markTag(TextMarks m)
{
    // Strike and any other value both give "s".
    switch (m) {
    case mark::Bold:
        return QLatin1StringView("strong");
    case mark::Italic:
        return QLatin1StringView("em");
    case mark::Underline:
        return QLatin1StringView("u");
    default:
        return QLatin1StringView("s");
    }
}

void writeInlines(QString& out, const std::vector<InlineNode>& inlines)
{
    // Marks open around the text, outermost first. A run keeps the leading marks it shares with
    // the open ones and reopens the rest, so the same tree always gives the same markup.
    TextMarks open[4];
    int openCount = 0;
    for (const auto& node : inlines) {
        TextMarks wanted[4];
        int wantedCount = 0;
        // wanted lists the run's marks in mark::Ordered order, so the nesting is fixed whatever
        // order the bits were set in.
        for (TextMarks m : mark::Ordered)
            if (node.marks & m)
                wanted[wantedCount++] = m;
        // Example: after a run with Bold|Italic, a run with Bold|Underline keeps strong open,
        // closes em and opens u, giving "<strong><em>a</em><u>b</u></strong>".
        int keep = 0;
        while (keep < openCount && keep < wantedCount && open[keep] == wanted[keep])
            ++keep;
        while (openCount > keep) {
            out += QLatin1StringView("</");
            out += markTag(open[--openCount]);
            out += QLatin1Char('>');
        }
        while (openCount < wantedCount) {
            open[openCount] = wanted[openCount];
            out += QLatin1Char('<');
            out += markTag(open[openCount++]);
            out += QLatin1Char('>');
        }
        // A hard break sits inside the run's marks, just like text.
        if (node.kind == InlineNode::Kind::HardBreak)
            out += QLatin1StringView("<br>");
        else
            appendEscapedText(out, node.text);
    }
    // All tags still open close after the last run, so the markup of each block is balanced.
    while (openCount > 0) {
        out += QLatin1StringView("</");
        out += markTag(open[--openCount]);
        out += QLatin1Char('>');
    }
}

void writeBlocks(QString& out, const std::vector<BlockNode>& blocks)
{
    for (const auto& b : blocks) {
        switch (b.kind) {
        case BlockNode::Kind::Paragraph:
            out += QLatin1StringView("<p>");
            writeInlines(out, b.inlines);
            out += QLatin1StringView("</p>");
            break;
        case BlockNode::Kind::Heading: {
            // Any level other than 2 is written as h1.
            const auto tag = b.level == 2 ? QLatin1StringView("h2") : QLatin1StringView("h1");
            out += QLatin1Char('<') + tag + QLatin1Char('>');
            writeInlines(out, b.inlines);
            out += QLatin1StringView("</") + tag + QLatin1Char('>');
            break;
        }
        case BlockNode::Kind::BulletList:
            out += QLatin1StringView("<ul>");
            writeBlocks(out, b.children);
            out += QLatin1StringView("</ul>");
            break;
        case BlockNode::Kind::OrderedList:
            out += QLatin1StringView("<ol");
            // Defaults are left out: start 1 writes no attribute, and neither does a type that is
            // empty or "1".
            if (b.start != 1)
                out += QLatin1StringView(" start=\"") + QString::number(b.start) + QLatin1Char('"');
            if (!b.listType.isEmpty() && b.listType != QLatin1StringView("1")) {
                out += QLatin1StringView(" type=\"");
                for (QChar c : b.listType) {
                    // Quotes and ampersands in the type are escaped so the attribute value stays
                    // intact.
                    if (c == QLatin1Char('"'))
                        out += QLatin1StringView("&quot;");
                    else if (c == QLatin1Char('&'))
                        out += QLatin1StringView("&amp;");
                    else
                        out += c;
                }
                out += QLatin1Char('"');
            }
            out += QLatin1Char('>');
            writeBlocks(out, b.children);
            out += QLatin1StringView("</ol>");
            break;
        case BlockNode::Kind::ListItem:
            out += QLatin1StringView("<li>");
            writeBlocks(out, b.children);
            out += QLatin1StringView("</li>");
            break;
        case BlockNode::Kind::Blockquote:
            out += QLatin1StringView("<blockquote>");
            writeBlocks(out, b.children);
            out += QLatin1StringView("</blockquote>");
            break;
        }
    }
}

} // namespace

void appendEscapedText(QString& out, QStringView text)
{
    qsizetype runStart = 0;
    // Stretches that need no escape are copied from runStart as whole slices; only the four
    // special characters break a stretch.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* entity = nullptr;
        switch (c) {
        case u'&':
            entity = "&amp;";
            break;
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'\u00a0':
            entity = "&nbsp;";
            break;
        default:
            continue;
        }
        out += text.mid(runStart, i - runStart);
        out += QLatin1StringView(entity);
        runStart = i + 1;
    }
    // Copies the tail after the last escaped character, or the whole text when nothing was
    // escaped.
    out += text.mid(runStart);
}

QString writeStoredHtml(const RichTextDocument& doc)
{
    QString out;
    writeBlocks(out, doc.blocks);
    return out;
}

} // namespace pinora

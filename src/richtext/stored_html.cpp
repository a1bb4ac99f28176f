/*
 * Converts between stored HTML, any HTML and plain text. normalize first tries the strict
 * stored-form reader and returns the input unchanged when it passes; only otherwise does it parse
 * with readHtml and write the tree back. Plain text becomes escaped paragraphs, which are checked
 * the same way. The path back to plain text parses with Gumbo and lets PlainTextWalker turn the
 * element tree into lines, each prefixed for list nesting.
 */
#include "richtext/stored_html.h"

#include "richtext/gumbo_document.h"
#include "richtext/html_reader.h"
#include "richtext/stored_form_reader.h"
#include "richtext/stored_html_writer.h"

#include <QRegularExpression>

namespace pinora {

namespace {

QString normalize(const QString& html, RichTextSchema schema)
{
    if (html.isEmpty())
        return {};
    // Input already in stored form comes back as is, which saves a full parse and write.
    QString out = readStoredForm(html, schema) ? html : writeStoredHtml(readHtml(html, schema));
    // A document of one empty paragraph is stored as "".
    if (out == u"<p></p>")
        return {};
    return out;
}

// Walks a parsed body into lines: a prefix for list nesting, a buffer for the current line.
class PlainTextWalker {
public:
    QStringList walkItem(const GumboNode* node, const QString& prefix)
    {
        QStringList lines;
        // A line holds the prefix for its list nesting, the buffer being gathered, and the list
        // that finished lines go to.
        Line line{prefix, {}, &lines};
        walkChildren(node, line, 0);
        endLine(line, false);
        return lines;
    }

private:
    struct Line {
        QString prefix;
        QString buffer;
        QStringList* lines;
    };

    // The nesting guard keeps parsed trees far shallower; this only bounds the recursion.
    static constexpr int kMaxDepth = 2048;

    static bool isBlank(const QString& s)
    {
        for (QChar c : s)
            if (!c.isSpace())
                return false;
        return true;
    }

    // Blank buffers are dropped unless forced. A <br> therefore keeps an empty line, while
    // whitespace between blocks does not make one. Kept lines are trimmed and given the prefix.
    static void endLine(Line& line, bool forced)
    {
        if (forced || !isBlank(line.buffer))
            line.lines->append(line.prefix + line.buffer.trimmed());
        line.buffer.clear();
    }

    void walkChildren(const GumboNode* node, Line& line, int depth)
    {
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            walk(static_cast<const GumboNode*>(children.data[i]), line, depth + 1);
    }

    void walk(const GumboNode* node, Line& line, int depth)
    {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            line.buffer += QString::fromUtf8(node->v.text.text);
            return;
        }
        // Comments and other node kinds add nothing; past kMaxDepth an element and all its content
        // are skipped.
        if (node->type != GUMBO_NODE_ELEMENT || depth > kMaxDepth)
            return;
        switch (node->v.element.tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEMPLATE:
            return; // their content is not text the reader sees
        case GUMBO_TAG_BR:
            endLine(line, true);
            return;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
            endLine(line, false);
            walkList(node, line, depth);
            return;
        case GUMBO_TAG_P:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_BLOCKQUOTE:
        // Block elements end the line before them and the line they produce.
        case GUMBO_TAG_DIV: {
            endLine(line, false);
            const qsizetype before = line.lines->size();
            walkChildren(node, line, depth);
            endLine(line, false);
            // An empty paragraph still gives one line, so blank paragraphs survive as blank lines.
            if (node->v.element.tag == GUMBO_TAG_P && line.lines->size() == before)
                line.lines->append(line.prefix);
            return;
        }
        default:
            walkChildren(node, line, depth);
            return;
        }
    }

    void walkList(const GumboNode* list, Line& line, int depth)
    {
        const bool ordered = list->v.element.tag == GUMBO_TAG_OL;
        // Numbers follow the list's start attribute, as the card shows them.
        int number = 1;
        if (ordered) {
            const GumboAttribute* start = gumbo_get_attribute(&list->v.element.attributes, "start");
            number = parseListStart(start ? start->value : nullptr);
        }
        // An item's lines are gathered separately with two more spaces of indent; the first of
        // them then swaps that indent for the marker.
        const QString deeper = line.prefix + QLatin1StringView("  ");
        const GumboVector& children = list->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            // Anything other than an li inside the list is walked into the current line.
            if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag != GUMBO_TAG_LI) {
                walk(child, line, depth + 1);
                continue;
            }
            endLine(line, false);
            const QString marker =
                ordered ? QString::number(number) + QLatin1StringView(". ") : QStringLiteral("\u2022 ");
            ++number;
            QStringList itemLines;
            Line itemLine{deeper, {}, &itemLines};
            walkChildren(child, itemLine, depth + 1);
            endLine(itemLine, false);
            // An empty item still shows its marker without the trailing space, e.g. "3." or "•".
            if (itemLines.isEmpty()) {
                line.lines->append(line.prefix + marker.trimmed());
                continue;
            }
            QString first = itemLines.front();
            // For example, the first item of a top-level list with start 3 turns its line "  text"
            // into "3. text"; the item's later lines keep their indent.
            if (first.startsWith(deeper))
                first = first.mid(deeper.size());
            line.lines->append(line.prefix + marker + first);
            for (qsizetype k = 1; k < itemLines.size(); ++k)
                line.lines->append(itemLines[k]);
        }
        endLine(line, false);
    }
};

} // namespace

QString normalizeNoteHtml(const QString& html)
{
    return normalize(html, RichTextSchema::Note);
}

QString normalizeTitleHtml(const QString& html)
{
    return normalize(html, RichTextSchema::Title);
}

QString plainTextToNoteHtml(const QString& text)
{
    // The whole text is trimmed before splitting, so blank lines at either end vanish. Blank lines
    // inside become empty paragraphs: "a\n\nb" gives three paragraphs.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString out;
    out.reserve(trimmed.size() + 16);
    for (QStringView line : QStringView(trimmed).split(u'\n')) {
        out += QLatin1StringView("<p>");
        // Trimming each line also removes the carriage return left by a "\r\n" line end.
        appendEscapedText(out, line.trimmed());
        out += QLatin1StringView("</p>");
    }
    // Escaped as stored HTML is; control characters and the like have no place in it at all:
    // the rare text holding them takes the long way, so the result is stored form whatever
    // the text.
    if (!readStoredForm(out, RichTextSchema::Note))
        return normalizeNoteHtml(out);
    return out;
}

QString noteHtmlToPlainText(const QString& html)
{
    if (html.isEmpty())
        return {};
    GumboDocument parsed(html);
    if (!parsed.body())
        return {};
    const QStringList lines = PlainTextWalker().walkItem(parsed.body(), QString());
    QString text = lines.join(u'\n');
    // Runs of three or more line feeds are replaced by a single one before the final trim.
    static const QRegularExpression manyLineFeeds(QStringLiteral("\n{3,}"));
    text.replace(manyLineFeeds, QStringLiteral("\n"));
    return text.trimmed();
}

} // namespace pinora

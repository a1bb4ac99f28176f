#include "io/export/markdown_text.h"

#include "richtext/html_reader.h"

#include <QStringList>

#include <algorithm>

namespace pinora {

namespace {

bool atWordEdge(const QString& text, qsizetype i)
{
    const bool before = i > 0 && text[i - 1].isLetterOrNumber();
    const bool after = i + 1 < text.size() && text[i + 1].isLetterOrNumber();
    return !(before && after);
}

// Escapes inline syntax; block syntax at a line start is escaped by escapeLineStart.
QString escapeInline(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
        case u'*':
        case u'`':
        case u'[':
        case u']':
        case u'<':
        case u'~':
            out += u'\\';
            break;
        case u'_':
            // Inside a word ("snake_case") an underscore never starts emphasis.
            if (atWordEdge(text, i))
                out += u'\\';
            break;
        default:
            break;
        }
        out += c;
    }
    return out;
}

// A line that would read as a block of its own (a heading, quote, list item, rule or heading
// underline) gets a backslash before the character that makes it one.
QString escapeLineStart(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    if (i == line.size())
        return line;
    auto spaceOrEnd = [&](qsizetype at) {
        return at >= line.size() || line[at] == u' ' || line[at] == u'\t';
    };
    auto only = [&](QChar c) {
        for (qsizetype k = i; k < line.size(); ++k)
            if (line[k] != c && line[k] != u' ')
                return false;
        return true;
    };
    const QChar c = line[i];
    qsizetype at = -1;
    if (c == u'>' || ((c == u'-' || c == u'+') && spaceOrEnd(i + 1)) || only(u'-') || only(u'=')) {
        at = i;
    } else if (c == u'#') {
        qsizetype h = i;
        while (h < line.size() && line[h] == u'#')
            ++h;
        if (h - i <= 6 && spaceOrEnd(h))
            at = i;
    } else if (c.isDigit()) {
        qsizetype d = i;
        while (d < line.size() && line[d].isDigit())
            ++d;
        if (d - i <= 9 && d < line.size() && (line[d] == u'.' || line[d] == u')') && spaceOrEnd(d + 1))
            at = d;
    }
    return at < 0 ? line : line.left(at) + u'\\' + line.mid(at);
}

struct Delimiter {
    TextMarks mark;
    QLatin1StringView text;
};
constexpr Delimiter kDelimiters[] = {{mark::Bold, QLatin1StringView("**")},
                                     {mark::Italic, QLatin1StringView("_")},
                                     {mark::Strike, QLatin1StringView("~~")}};

// Text runs with their marks as delimiters, closed innermost first. Delimiters hug the text:
// spaces at a run's edges go outside them ("** bold**" is not bold in Markdown), and spaces
// before a run wait until it is known whether the marks go on across them.
QString inlineMarkdown(const std::vector<InlineNode>& inlines)
{
    QString out;
    QString spaces;              // trailing spaces not written yet
    std::vector<Delimiter> open; // outermost first
    // Keeps the open delimiters the marks still carry, up to the first one they don't.
    auto closeTo = [&](TextMarks marks) {
        size_t keep = 0;
        while (keep < open.size() && (marks & open[keep].mark))
            ++keep;
        while (open.size() > keep) {
            out += open.back().text;
            open.pop_back();
        }
    };
    for (const InlineNode& node : inlines) {
        if (node.kind == InlineNode::Kind::HardBreak) {
            closeTo(0);
            spaces.clear();
            out += QLatin1StringView("\\\n");
            continue;
        }
        const TextMarks marks = node.marks & (mark::Bold | mark::Italic | mark::Strike);
        const QString& text = node.text;
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && text[start].isSpace())
            ++start;
        while (end > start && text[end - 1].isSpace())
            --end;
        if (start == end) {
            spaces += text;
            continue;
        }
        closeTo(marks);
        out += spaces + text.left(start);
        for (const Delimiter& d : kDelimiters) {
            const bool isOpen =
                std::any_of(open.begin(), open.end(), [&](const Delimiter& o) { return o.mark == d.mark; });
            if ((marks & d.mark) && !isOpen) {
                out += d.text;
                open.push_back(d);
            }
        }
        out += escapeInline(text.mid(start, end - start));
        spaces = text.mid(end);
    }
    closeTo(0);
    return out;
}

void appendBlocks(const std::vector<BlockNode>& blocks, QStringList& lines, int depth);

// Lines of one block, without the blank line that separates it from the next.
void appendBlock(const BlockNode& block, QStringList& lines, int depth)
{
    if (depth > kMaxContainerDepth)
        return;
    switch (block.kind) {
    case BlockNode::Kind::Paragraph:
    case BlockNode::Kind::Heading: {
        const QString prefix =
            block.kind == BlockNode::Kind::Heading ? QString(block.level, u'#') + u' ' : QString();
        const QStringList text = inlineMarkdown(block.inlines).split(u'\n');
        for (qsizetype i = 0; i < text.size(); ++i)
            lines << (i == 0 ? prefix + (prefix.isEmpty() ? escapeLineStart(text[i]) : text[i])
                             : escapeLineStart(text[i]));
        return;
    }
    case BlockNode::Kind::BulletList:
    case BlockNode::Kind::OrderedList: {
        int number = block.start;
        for (const BlockNode& item : block.children) {
            const QString marker = block.kind == BlockNode::Kind::BulletList
                                       ? QStringLiteral("- ")
                                       : QStringLiteral("%1. ").arg(number++);
            QStringList itemLines;
            for (const BlockNode& child : item.children) {
                // Paragraphs of one item are separated by a blank line; a nested list follows
                // its paragraph directly.
                if (!itemLines.isEmpty() && !child.isList())
                    itemLines << QString();
                appendBlock(child, itemLines, depth + 1);
            }
            if (itemLines.isEmpty())
                itemLines << QString();
            const QString indent(marker.size(), u' ');
            for (qsizetype i = 0; i < itemLines.size(); ++i)
                lines << (i == 0 ? marker + itemLines[i]
                                 : (itemLines[i].isEmpty() ? QString() : indent + itemLines[i]));
        }
        return;
    }
    case BlockNode::Kind::Blockquote: {
        QStringList inner;
        appendBlocks(block.children, inner, depth + 1);
        for (const QString& line : inner)
            lines << (line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line);
        return;
    }
    case BlockNode::Kind::ListItem:
        appendBlocks(block.children, lines, depth + 1);
        return;
    }
}

void appendBlocks(const std::vector<BlockNode>& blocks, QStringList& lines, int depth)
{
    bool first = true;
    for (const BlockNode& block : blocks) {
        QStringList own;
        appendBlock(block, own, depth);
        // Empty paragraphs are spacing on the card; Markdown has no empty block.
        if (own.isEmpty() || (own.size() == 1 && own.front().trimmed().isEmpty()))
            continue;
        if (!first)
            lines << QString();
        first = false;
        lines << own;
    }
}

} // namespace

QString markdownOf(const RichTextDocument& document)
{
    QStringList lines;
    appendBlocks(document.blocks, lines, 0);
    return lines.join(u'\n');
}

QString noteMarkdown(const QString& html)
{
    return markdownOf(readHtml(html, RichTextSchema::Note));
}

QString titleMarkdown(const QString& html)
{
    return markdownOf(readHtml(html, RichTextSchema::Title));
}

QString todoMarkdown(const TodoData& todo)
{
    QStringList lines;
    for (const TodoItem& item : todo.items) {
        const QString text = item.text.simplified();
        if (text.isEmpty() && !item.done)
            continue;
        lines << (item.done ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + escapeInline(text);
    }
    return lines.join(u'\n');
}

QString escapeMarkdown(const QString& text)
{
    return escapeLineStart(escapeInline(text));
}

} // namespace pinora

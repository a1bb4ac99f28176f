/*
 * Parses HTML that is already in stored form with a hand-written scanner instead of the HTML5
 * parser. It accepts only the exact tags, entities and characters the writer produces.
 * StrictReader keeps one position in the input: readBlock dispatches on the opening tag, readItems
 * reads list items, and readInlines gathers marked text up to the block's closing tag. Any
 * mismatch returns false. readStoredForm then writes the tree back and keeps it only if that gives
 * the input character for character, so mark order and run merging need not be checked while
 * scanning.
 */
#include "richtext/stored_form_reader.h"

#include "richtext/stored_html_writer.h"

#include <climits>

namespace pinora {

namespace {

class StrictReader {
public:
    StrictReader(QStringView in, RichTextSchema schema) : m_in(in), m_schema(schema) {}

    // Blocks follow each other with nothing in between, so one stray character anywhere fails the
    // whole read.
    bool read(std::vector<BlockNode>& blocks)
    {
        while (m_pos < m_in.size())
            if (!readBlock(blocks, 0))
                return false;
        return true;
    }

private:
    // Matches only at the current position and moves past the text on success; on failure the
    // position is unchanged, so callers can try several tags in turn.
    bool take(QLatin1StringView s)
    {
        if (m_in.sliced(m_pos).startsWith(s)) {
            m_pos += s.size();
            return true;
        }
        return false;
    }

    bool readBlock(std::vector<BlockNode>& out, int depth)
    {
        const bool note = m_schema == RichTextSchema::Note;
        BlockNode b;
        // The block joins its parent only after its whole content was read.
        const auto keep = [&] {
            out.push_back(std::move(b));
            return true;
        };
        if (take(QLatin1StringView("<p>")))
            return readInlines(b.inlines, QLatin1StringView("</p>")) && keep();
        if (note && (take(QLatin1StringView("<h1>")) || take(QLatin1StringView("<h2>")))) {
            b.kind = BlockNode::Kind::Heading;
            // After "<h1>" or "<h2>" the digit is the second character before the position.
            b.level = m_in[m_pos - 2] == u'1' ? 1 : 2;
            const auto close = b.level == 1 ? QLatin1StringView("</h1>") : QLatin1StringView("</h2>");
            return readInlines(b.inlines, close) && keep();
        }
        // A list costs two levels, the list and its item, so both stay within kMaxContainerDepth;
        // deeper markup fails here and is read the long way.
        if (depth + 2 <= kMaxContainerDepth && take(QLatin1StringView("<ul>"))) {
            b.kind = BlockNode::Kind::BulletList;
            return readItems(b, QLatin1StringView("</ul>"), depth + 1) && keep();
        }
        if (depth + 2 <= kMaxContainerDepth && take(QLatin1StringView("<ol"))) {
            b.kind = BlockNode::Kind::OrderedList;
            // Reads an optional sign, then digits. For example ` start="-3"` gives n = 3, and
            // because the character at from is '-' the start is -3. No digits, a value above
            // INT_MAX or a missing quote fails the read.
            if (take(QLatin1StringView(" start=\""))) {
                const qsizetype from = m_pos;
                if (m_pos < m_in.size() && m_in[m_pos] == u'-')
                    ++m_pos;
                qint64 n = 0;
                const qsizetype digits = m_pos;
                // The loop stops once n passes INT_MAX, so the 64-bit value cannot overflow before
                // the check below.
                while (m_pos < m_in.size() && m_in[m_pos] >= u'0' && m_in[m_pos] <= u'9' && n <= INT_MAX)
                    n = n * 10 + (m_in[m_pos++].unicode() - u'0');
                if (m_pos == digits || n > INT_MAX || !take(QLatin1StringView("\"")))
                    return false;
                b.start = int(m_in[from] == u'-' ? -n : n);
            }
            if (take(QLatin1StringView(" type=\""))) {
                // The type letter and its closing quote must both still be ahead.
                if (m_pos + 1 >= m_in.size())
                    return false;
                const QChar t = m_in[m_pos++];
                if (t != u'a' && t != u'A' && t != u'i' && t != u'I')
                    return false;
                b.listType = QString(t);
                if (!take(QLatin1StringView("\"")))
                    return false;
            }
            return take(QLatin1StringView(">")) && readItems(b, QLatin1StringView("</ol>"), depth + 1) &&
                   keep();
        }
        if (note && depth + 1 <= kMaxContainerDepth && take(QLatin1StringView("<blockquote>"))) {
            b.kind = BlockNode::Kind::Blockquote;
            // A blockquote holds at least one block; its closing tag is looked for only after each
            // child.
            do {
                if (!readBlock(b.children, depth + 1))
                    return false;
            } while (!take(QLatin1StringView("</blockquote>")));
            return keep();
        }
        return false;
    }

    bool readItems(BlockNode& list, QLatin1StringView close, int depth)
    {
        // The do-while requires at least one item. Each item must open with "<li><p>", its first
        // paragraph, and may then hold more blocks until "</li>".
        do {
            if (!take(QLatin1StringView("<li><p>")))
                return false;
            BlockNode item;
            item.kind = BlockNode::Kind::ListItem;
            item.children.push_back(BlockNode::paragraph());
            if (!readInlines(item.children.back().inlines, QLatin1StringView("</p>")))
                return false;
            while (!take(QLatin1StringView("</li>")))
                if (!readBlock(item.children, depth + 1))
                    return false;
            list.children.push_back(std::move(item));
        } while (!take(close));
        return true;
    }

    bool readInlines(std::vector<InlineNode>& inlines, QLatin1StringView close)
    {
        // marks is the set now open, and stack keeps their opening order, so a closing tag must
        // match the innermost open mark. Refusing a mark that is already open keeps the stack
        // within its four slots.
        TextMarks marks = 0;
        TextMarks stack[4];
        int depth = 0;
        QString text;
        while (m_pos < m_in.size()) {
            const QChar c = m_in[m_pos];
            if (c == u'<') {
                // Pending text is flushed at every tag, so a run ends wherever a mark opens or
                // closes.
                appendText(inlines, text, marks);
                text.clear();
                // The block's closing tag counts only when no mark is left open.
                if (depth == 0 && take(close))
                    return true;
                if (take(QLatin1StringView("<br>"))) {
                    appendHardBreak(inlines, marks);
                    continue;
                }
                // Any other tag must be one of the schema's marks, either opening or closing.
                const bool closing = m_pos + 1 < m_in.size() && m_in[m_pos + 1] == u'/';
                const TextMarks m = markAt(m_pos + (closing ? 2 : 1));
                if (!m)
                    return false;
                if (closing) {
                    if (depth == 0 || stack[depth - 1] != m)
                        return false;
                    marks &= ~m;
                    --depth;
                } else {
                    if (marks & m)
                        return false;
                    marks |= m;
                    stack[depth++] = m;
                }
                continue;
            }
            // Only the four entities the writer emits are accepted; any other entity, or a bare
            // '&', fails.
            if (c == u'&') {
                if (take(QLatin1StringView("&amp;")))
                    text += u'&';
                else if (take(QLatin1StringView("&lt;")))
                    text += u'<';
                else if (take(QLatin1StringView("&gt;")))
                    text += u'>';
                else if (take(QLatin1StringView("&nbsp;")))
                    text += QChar(0xa0);
                else
                    return false;
                continue;
            }
            if (!acceptable(c))
                return false;
            text += c;
            ++m_pos;
        }
        // The input ended before the closing tag.
        return false;
    }

    // Characters the HTML parser keeps as they are; the rest (controls, noncharacters, lone
    // surrogates, line breaks) take the long way.
    bool acceptable(QChar c)
    {
        const char16_t u = c.unicode();
        if (u < 0x20)
            return u == u'\t';
        // A raw '>' is refused because the writer always escapes it.
        if (u == u'>' || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 ||
            (u >= 0xfdd0 && u <= 0xfdef) || u == 0xfffe || u == 0xffff)
            return false;
        if (c.isHighSurrogate()) {
            if (m_pos + 1 >= m_in.size() || !m_in[m_pos + 1].isLowSurrogate())
                return false;
            const char32_t cp = QChar::surrogateToUcs4(c, m_in[m_pos + 1]);
            // Refuses the code points ending in FFFE or FFFF in every plane.
            return (cp & 0xfffe) != 0xfffe;
        }
        // A low surrogate passes only right after a high one, and that pair was already checked
        // there.
        if (c.isLowSurrogate())
            return m_pos > 0 && m_in[m_pos - 1].isHighSurrogate();
        return true;
    }

    TextMarks markAt(qsizetype at)
    {
        struct Tag {
            QLatin1StringView name;
            TextMarks mark;
        };
        // Each name includes the closing '>', so a mark tag with attributes does not match.
        const Tag tags[] = {{QLatin1StringView("strong>"), mark::Bold},
                            {QLatin1StringView("em>"), mark::Italic},
                            {QLatin1StringView("u>"), mark::Underline},
                            {QLatin1StringView("s>"), mark::Strike}};
        const QStringView rest = m_in.sliced(at);
        for (const auto& t : tags) {
            // A mark outside the schema, such as s in a title, gives 0, which fails the read.
            if (rest.startsWith(t.name) && (allowedMarks(m_schema) & t.mark)) {
                m_pos = at + t.name.size();
                return t.mark;
            }
        }
        return 0;
    }

    QStringView m_in;
    RichTextSchema m_schema;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<RichTextDocument> readStoredForm(QStringView html, RichTextSchema schema)
{
    RichTextDocument doc;
    doc.schema = schema;
    // A false return leaves the half-built tree unused.
    if (!StrictReader(html, schema).read(doc.blocks))
        return std::nullopt;
    // Only the one spelling the writer gives is stored form (marks nested in order, runs
    // merged, no redundant attributes).
    if (writeStoredHtml(doc) != html)
        return std::nullopt;
    return doc;
}

} // namespace pinora

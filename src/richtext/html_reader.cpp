/*
 * Converts HTML into a RichTextDocument for a given schema. readHtml tries the stored-form reader
 * first and otherwise calls parseHtml, which parses with Gumbo and hands the body element to a
 * Reader. The Reader walks the DOM recursively. Each container's children go into a Sink, which
 * tracks the open paragraph, a pending soft space and the implicit list for stray items. A Context
 * copied down the recursion carries the inherited marks, the preformatted flag, the container
 * count and the depth. roleOf decides whether an element opens a block, list, item or quote, is
 * flattened, or is dropped. Text is cleaned and its white space normalised in addText.
 */
#include "richtext/html_reader.h"

#include "richtext/gumbo_document.h"
#include "richtext/stored_form_reader.h"

#include <QList>

#include <cstring>
#include <limits>

namespace pinora {

namespace {

// Deeper than the nesting guard ever lets the parser build; a subtree beyond it is dropped
// so that the recursion below stays bounded whatever the parser returns.
constexpr int kMaxDomDepth = 2048;

// Only the five characters HTML treats as white space; other spaces such as U+00A0 are ordinary
// text to this reader.
bool isFormattingSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
// The subset of formatting space that stands for a line break in the source; a run of space
// holding one of these is collapsed by addText.
bool isLineBreakChar(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}
// Line and paragraph separators in text are what an editor shows as a line break.
bool isSeparatorChar(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Gives the raw attribute value, or nullptr when the attribute is absent, which the parse helpers
// below read as not given.
const char* attribute(const GumboElement& el, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&el.attributes, name);
    return a ? a->value : nullptr;
}

QString trimmedLower(QByteArrayView v)
{
    return QString::fromUtf8(v).trimmed().toLower();
}

// Marks a style attribute turns on, plus whether it explicitly sets normal weight or style, which
// lets a b or i on the same element cancel its own mark.
struct StyleMarks {
    TextMarks add = 0;
    bool normalWeight = false;
    bool normalStyle = false;
};

bool isBoldWeight(const QString& value)
{
    if (value == u"bold" || value == u"bolder")
        return true;
    // Three ASCII digits from 500 to 999: "600" is bold, while "400" and "1000" are not; the
    // unicode() < 128 tests reject non-ASCII digits that isDigit also accepts.
    return value.size() == 3 && value[0] >= u'5' && value[0] <= u'9' && value[1].isDigit() &&
           value[2].isDigit() && value[1].unicode() < 128 && value[2].unicode() < 128;
}

StyleMarks parseStyle(const char* style)
{
    StyleMarks result;
    if (!style)
        return result;
    // Splits on ';' without copying the string. A declaration without a colon, such as "color", is
    // skipped. Property and value are trimmed and lowercased, and a trailing !important (10
    // characters) is cut off, so "Font-Weight: BOLD !important" gives Bold.
    const QByteArrayView all(style, qsizetype(std::strlen(style)));
    for (QByteArrayView decl : QByteArray::fromRawData(all.data(), all.size()).split(';')) {
        const qsizetype colon = decl.indexOf(':');
        if (colon < 0)
            continue;
        const QString prop = trimmedLower(decl.first(colon));
        QString value = trimmedLower(decl.sliced(colon + 1));
        if (value.endsWith(u"!important"))
            value = value.chopped(10).trimmed();
        if (prop == u"font-weight") {
            if (isBoldWeight(value))
                result.add |= mark::Bold;
            else if (value == u"normal")
                result.normalWeight = true;
        } else if (prop == u"font-style") {
            if (value == u"italic")
                result.add |= mark::Italic;
            else if (value == u"normal")
                result.normalStyle = true;
        } else if (prop == u"text-decoration" || prop == u"text-decoration-line") {
            // Substring tests accept multi-value forms, so "underline line-through" adds both
            // marks.
            if (value.contains(u"line-through"))
                result.add |= mark::Strike;
            if (value.contains(u"underline"))
                result.add |= mark::Underline;
        }
    }
    return result;
}

} // namespace

int parseListStart(const char* value)
{
    if (!value)
        return 1;
    // Example: " -3rd" takes the sign, then the digit 3, stops at 'r' and gives -3. "+" or "x" has
    // no digits and gives 1. "9999999999" passes INT_MAX while accumulating and gives 1; the
    // magnitude is checked before negating, so -2147483648 also gives 1.
    const QString s = QString::fromUtf8(value).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    qint64 n = 0;
    const qsizetype digitsStart = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        n = n * 10 + (s[i].unicode() - u'0');
        if (n > std::numeric_limits<int>::max())
            return 1;
        ++i;
    }
    if (i == digitsStart)
        return 1;
    return int(negative ? -n : n);
}

namespace {

QString parseListType(const char* value)
{
    if (!value)
        return {};
    // Only the four single-letter ordered types are kept, with their case, since "a" and "A"
    // differ; anything else, including "1", yields an empty type.
    const QString t = QString::fromUtf8(value).trimmed();
    if (t == u"a" || t == u"A" || t == u"i" || t == u"I")
        return t;
    return {};
}

enum class ElementRole { Inline, Ignored, TextBlock, Break, List, ListItem, Blockquote, Transparent };

// TextBlock opens a block of its own; Ignored drops the element with all its content; Transparent
// only separates paragraphs around its content. Any tag not listed is Inline and just passes marks
// down.
ElementRole roleOf(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
        return ElementRole::TextBlock;
    case GUMBO_TAG_BR:
        return ElementRole::Break;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
        return ElementRole::List;
    case GUMBO_TAG_LI:
        return ElementRole::ListItem;
    case GUMBO_TAG_BLOCKQUOTE:
        return ElementRole::Blockquote;
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_INPUT:
        return ElementRole::Ignored;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_OUTPUT:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_HTML:
        return ElementRole::Transparent;
    default:
        return ElementRole::Inline;
    }
}

// Holds only the schema and the marks it allows; all walk state lives in Sink and Context values,
// and each read call starts from a fresh Sink and Context.
class Reader {
public:
    explicit Reader(RichTextSchema schema) : m_schema(schema), m_allowed(allowedMarks(schema)) {}

    std::vector<BlockNode> read(const GumboNode* body)
    {
        std::vector<BlockNode> blocks;
        Sink sink{&blocks};
        walkChildren(body, sink, Context{});
        // Ends the paragraph that trailing loose text may have opened, trimming its soft space.
        closeText(sink);
        return blocks;
    }

private:
    // Where blocks go while a container's children are walked. Loose inline content opens an
    // implicit paragraph that stays open until the next block.
    struct Sink {
        std::vector<BlockNode>* blocks;
        // Index of the paragraph taking inline content, or -1 for none; it is an index because
        // pushing more blocks may reallocate the vector.
        int openText = -1;
        bool softTail = false; // the open block ends in a space that stood for a line break
        int implicitList = -1; // the list made for list items found outside any list
    };

    // Copied per element on the way down, so marks and pre reach only descendants. containers
    // counts list, item and quote levels against kMaxContainerDepth; depth counts elements against
    // kMaxDomDepth.
    struct Context {
        TextMarks marks = 0;
        bool pre = false;
        int containers = 0;
        int depth = 0;
    };

    void walkChildren(const GumboNode* node, Sink& sink, const Context& ctx)
    {
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            walkNode(static_cast<const GumboNode*>(children.data[i]), sink, ctx);
    }

    void walkNode(const GumboNode* node, Sink& sink, const Context& ctx)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            // Every text-like node is cleaned and added under the current marks; comments and
            // other node types are dropped.
            addText(sink, cleanText(QString::fromUtf8(node->v.text.text)), ctx);
            return;
        case GUMBO_NODE_ELEMENT:
            break;
        default:
            return;
        }
        // Checked only for elements, so a subtree at this depth is dropped whole.
        if (ctx.depth >= kMaxDomDepth)
            return;
        const GumboElement& el = node->v.element;
        ElementRole role = roleOf(el.tag);
        // Elements outside the HTML namespace (svg or math content) are dropped even when their
        // tag is known, as are Ignored elements, each with all its descendants.
        if (role == ElementRole::Ignored || el.tag_namespace != GUMBO_NAMESPACE_HTML)
            return;
        Context c = ctx;
        c.depth += 1;
        c.marks = elementMarks(el, ctx.marks);

        // Titles have no quotes, so a blockquote there only separates paragraphs.
        if (m_schema == RichTextSchema::Title && role == ElementRole::Blockquote)
            role = ElementRole::Transparent;
        // A list needs room for itself and its items, hence +2. When nesting is full the element
        // is treated as Transparent, so its text survives as separate paragraphs.
        if ((role == ElementRole::List || role == ElementRole::ListItem) &&
            ctx.containers + 2 > kMaxContainerDepth)
            role = ElementRole::Transparent;
        if (role == ElementRole::Blockquote && ctx.containers + 1 > kMaxContainerDepth)
            role = ElementRole::Transparent;

        switch (role) {
        case ElementRole::TextBlock: {
            closeText(sink);
            BlockNode block;
            // Only Note documents keep headings, and only h1 and h2; every other text block keeps
            // BlockNode's default kind.
            if (m_schema == RichTextSchema::Note && (el.tag == GUMBO_TAG_H1 || el.tag == GUMBO_TAG_H2)) {
                block.kind = BlockNode::Kind::Heading;
                block.level = el.tag == GUMBO_TAG_H1 ? 1 : 2;
            }
            sink.blocks->push_back(std::move(block));
            // The new block becomes the open text block, so inline children fill it; the closeText
            // after the walk keeps later text from joining it.
            sink.openText = int(sink.blocks->size()) - 1;
            c.pre = ctx.pre || el.tag == GUMBO_TAG_PRE || el.tag == GUMBO_TAG_LISTING;
            walkChildren(node, sink, c);
            closeText(sink);
            return;
        }
        case ElementRole::Break:
            addHardBreak(sink, c.marks);
            return;
        case ElementRole::List: {
            closeText(sink);
            BlockNode list;
            if (el.tag == GUMBO_TAG_OL) {
                list.kind = BlockNode::Kind::OrderedList;
                list.start = parseListStart(attribute(el, "start"));
                list.listType = parseListType(attribute(el, "type"));
            } else {
                list.kind = BlockNode::Kind::BulletList;
            }
            c.containers += 1;
            walkListChildren(node, list, c);
            // A list that produced no items, for example one holding only white space, is not
            // kept.
            if (!list.children.empty())
                sink.blocks->push_back(std::move(list));
            return;
        }
        case ElementRole::ListItem: {
            closeText(sink);
            auto& blocks = *sink.blocks;
            // Consecutive stray items share one bullet list only while that list is still the last
            // block. "<li>a</li> <li>b</li>" gives one list of two items, since the blank text
            // between them adds no block; a paragraph between them starts a second list.
            if (sink.implicitList < 0 || sink.implicitList != int(blocks.size()) - 1) {
                BlockNode list;
                list.kind = BlockNode::Kind::BulletList;
                blocks.push_back(std::move(list));
                sink.implicitList = int(blocks.size()) - 1;
            }
            c.containers += 2; // the list made here and the item
            BlockNode item = readItem(node, c);
            blocks[sink.implicitList].children.push_back(std::move(item));
            return;
        }
        case ElementRole::Blockquote: {
            closeText(sink);
            BlockNode quote;
            quote.kind = BlockNode::Kind::Blockquote;
            Sink inner{&quote.children};
            c.containers += 1;
            walkChildren(node, inner, c);
            closeText(inner);
            // A quote must hold at least one block, so an empty one gets an empty paragraph.
            if (quote.children.empty())
                quote.children.push_back(BlockNode::paragraph());
            sink.blocks->push_back(std::move(quote));
            return;
        }
        case ElementRole::Transparent:
            // Closing both before and after makes a div or table cell split paragraphs:
            // "a<div>b</div>c" gives three paragraphs.
            closeText(sink);
            walkChildren(node, sink, c);
            closeText(sink);
            return;
        case ElementRole::Inline:
        case ElementRole::Ignored:
            walkChildren(node, sink, c);
            return;
        }
    }

    // Children of a ul or ol: li elements give items; a list directly inside a list belongs to
    // the item before it; any other content is gathered into an item of its own.
    void walkListChildren(const GumboNode* node, BlockNode& list, const Context& ctx)
    {
        const GumboVector& children = node->v.element.children;
        // The sink of the item gathering non-li content. It points into list.children.back(), so
        // that item is finished before anything else is pushed onto the list.
        Sink loose{nullptr};
        bool looseOpen = false;
        Context itemCtx = ctx;
        // Items add one container level below the list.
        itemCtx.containers += 1;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            const bool isElement = child->type == GUMBO_NODE_ELEMENT;
            const GumboTag tag = isElement ? child->v.element.tag : GUMBO_TAG_UNKNOWN;
            if (isElement && tag == GUMBO_TAG_LI) {
                if (looseOpen) {
                    finishItem(list.children.back(), loose);
                    looseOpen = false;
                }
                list.children.push_back(readItem(child, itemCtx));
                continue;
            }
            // A ul or ol right after an item nests inside that item: in "<li>a</li><ul>…</ul>" the
            // inner list becomes a child of item a. While a loose item is open, the list goes into
            // that item through the generic path instead.
            if (isElement && (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) && !looseOpen &&
                !list.children.empty()) {
                Sink inner{&list.children.back().children};
                walkNode(child, inner, itemCtx);
                closeText(inner);
                continue;
            }
            if (!looseOpen) {
                // Blank text, comments and other non-element nodes between items are skipped
                // rather than opening an empty item.
                if (!isElement && !isSignificantText(child))
                    continue;
                BlockNode item;
                item.kind = BlockNode::Kind::ListItem;
                list.children.push_back(std::move(item));
                loose = Sink{&list.children.back().children};
                looseOpen = true;
            }
            walkNode(child, loose, itemCtx);
        }
        // Trailing loose content still gets its leading paragraph.
        if (looseOpen)
            finishItem(list.children.back(), loose);
    }

    static bool isSignificantText(const GumboNode* node)
    {
        // Works on raw UTF-8 bytes, and no byte of a multi-byte character is formatting space, so
        // non-ASCII text counts. GUMBO_NODE_WHITESPACE nodes never count.
        if (node->type != GUMBO_NODE_TEXT && node->type != GUMBO_NODE_CDATA)
            return false;
        for (const char* p = node->v.text.text; *p; ++p)
            if (!isFormattingSpace(QLatin1Char(*p)))
                return true;
        return false;
    }

    BlockNode readItem(const GumboNode* node, const Context& ctx)
    {
        BlockNode item;
        item.kind = BlockNode::Kind::ListItem;
        Sink inner{&item.children};
        walkChildren(node, inner, ctx);
        finishItem(item, inner);
        return item;
    }

    // A list item holds a paragraph first: a leading heading becomes that paragraph, anything
    // else gets an empty one before it.
    void finishItem(BlockNode& item, Sink& sink)
    {
        closeText(sink);
        // "<li><ul>…</ul></li>" becomes an empty paragraph followed by the nested list. In a Note,
        // "<li><h1>x</h1></li>" turns the heading into that paragraph and resets its level.
        if (item.children.empty() || item.children.front().isList() ||
            item.children.front().kind == BlockNode::Kind::Blockquote) {
            item.children.insert(item.children.begin(), BlockNode::paragraph());
        } else if (item.children.front().kind == BlockNode::Kind::Heading) {
            item.children.front().kind = BlockNode::Kind::Paragraph;
            item.children.front().level = 0;
        }
    }

    TextMarks elementMarks(const GumboElement& el, TextMarks inherited) const
    {
        // Marks only accumulate down the tree: a normal weight or style cancels the b or i on the
        // same element, never an inherited mark. So "<b><span
        // style="font-weight:normal">x</span></b>" stays bold, and strong and em ignore the style
        // entirely. The result is masked to the schema's marks.
        const StyleMarks style = parseStyle(attribute(el, "style"));
        TextMarks m = inherited | style.add;
        switch (el.tag) {
        case GUMBO_TAG_STRONG:
            m |= mark::Bold;
            break;
        case GUMBO_TAG_B:
            if (!style.normalWeight)
                m |= mark::Bold;
            break;
        case GUMBO_TAG_EM:
            m |= mark::Italic;
            break;
        case GUMBO_TAG_I:
            if (!style.normalStyle)
                m |= mark::Italic;
            break;
        case GUMBO_TAG_U:
            m |= mark::Underline;
            break;
        case GUMBO_TAG_S:
        case GUMBO_TAG_STRIKE:
        case GUMBO_TAG_DEL:
            m |= mark::Strike;
            break;
        default:
            break;
        }
        return m & m_allowed;
    }

    BlockNode& openTextBlock(Sink& sink)
    {
        // Opens a paragraph on demand, so inline content outside any text block still has a home;
        // a fresh block has no soft space to trim.
        if (sink.openText < 0) {
            sink.blocks->push_back(BlockNode::paragraph());
            sink.openText = int(sink.blocks->size()) - 1;
            sink.softTail = false;
        }
        return (*sink.blocks)[sink.openText];
    }

    void addText(Sink& sink, const QString& text, const Context& ctx)
    {
        if (text.isEmpty())
            return;
        // Blank text with no open block is dropped, so white space between blocks makes no empty
        // paragraph; inside an open block it follows the rules below.
        if (sink.openText < 0) {
            bool blank = true;
            for (QChar ch : text)
                blank = blank && isFormattingSpace(ch);
            if (blank)
                return; // white space between blocks is layout of the source
        }
        BlockNode& block = openTextBlock(sink);
        const TextMarks marks = ctx.marks & m_allowed;
        if (ctx.pre) {
            // Preformatted text keeps its spaces; its line breaks are hard breaks.
            qsizetype from = 0;
            // Runs to text.size() inclusive so that the piece after the last break is appended
            // too: "a\nb" gives "a", a hard break, then "b". Each of \r, \n, \f and the separators
            // makes its own break.
            for (qsizetype i = 0; i <= text.size(); ++i) {
                if (i < text.size() && !isLineBreakChar(text[i]) && !isSeparatorChar(text[i]))
                    continue;
                appendText(block.inlines, text.mid(from, i - from), marks);
                if (i < text.size()) {
                    trimSoftTail(sink, block);
                    appendHardBreak(block.inlines, marks);
                }
                from = i + 1;
                sink.softTail = false;
            }
            return;
        }
        QString out;
        out.reserve(text.size());
        bool endsSoft = false;
        // A run of formatting space without a line break is kept as it is, so "a  b" keeps two
        // spaces. A run holding a break becomes one soft space, or nothing after a space or at
        // line start: "a \n b" reads "a b", and a trailing "a\n" ends as "a" once the soft space
        // is trimmed.
        for (qsizetype i = 0; i < text.size();) {
            const QChar ch = text[i];
            // Line and paragraph separators always give a hard break, after dropping any soft
            // space before it.
            if (isSeparatorChar(ch)) {
                appendText(block.inlines, out, marks);
                out.clear();
                trimSoftTail(sink, block);
                appendHardBreak(block.inlines, marks);
                endsSoft = false;
                ++i;
                continue;
            }
            if (!isFormattingSpace(ch)) {
                out += ch;
                endsSoft = false;
                ++i;
                continue;
            }
            qsizetype j = i;
            bool lineBreak = false;
            while (j < text.size() && isFormattingSpace(text[j]))
                lineBreak = isLineBreakChar(text[j++]) || lineBreak;
            if (!lineBreak) {
                out += QStringView(text).mid(i, j - i);
                endsSoft = false;
            } else if (!precededBySpaceOrLineStart(out, block)) {
                out += u' ';
                endsSoft = true;
            }
            i = j;
        }
        // If every character was dropped, softTail keeps its previous state.
        if (out.isEmpty())
            return;
        appendText(block.inlines, out, marks);
        sink.softTail = endsSoft;
    }

    // The parser replaces control characters and noncharacters in most places but not in all
    // (table text keeps them), so text is cleaned here: NUL goes, the others become U+FFFD.
    static QString cleanText(QString s)
    {
        // The fast path returns the string untouched when no code unit needs work. Any surrogate
        // counts, so text with characters outside the BMP always takes the slow path.
        bool clean = true;
        for (QChar c : s)
            clean = clean && !needsCleaning(c.unicode());
        if (clean)
            return s;
        QString out;
        out.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // A valid pair is kept unless it is a noncharacter ending in FFFE or FFFF, e.g.
            // U+1FFFE becomes U+FFFD; a lone surrogate also becomes U+FFFD.
            if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                const char32_t cp = QChar::surrogateToUcs4(c, s[i + 1]);
                if ((cp & 0xfffe) == 0xfffe)
                    out += QChar::ReplacementCharacter;
                else
                    out += QStringView(s).mid(i, 2);
                ++i;
            } else if (c.isSurrogate()) {
                out += QChar::ReplacementCharacter;
            } else if (c.unicode() == 0) {
                continue;
            } else if (needsCleaning(c.unicode())) {
                out += QChar::ReplacementCharacter;
            } else {
                out += c;
            }
        }
        return out;
    }

    static bool needsCleaning(char16_t u)
    {
        // C0 controls other than tab, LF, CR and FF; then DEL and C1, the FDD0–FDEF noncharacters,
        // FFFE, FFFF and all surrogate code units.
        if (u < 0x20)
            return u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f';
        return (u >= 0x7f && u <= 0x9f) || (u >= 0xfdd0 && u <= 0xfdef) || u == 0xfffe || u == 0xffff ||
               (u >= 0xd800 && u <= 0xdfff);
    }

    static bool precededBySpaceOrLineStart(const QString& pending, const BlockNode& block)
    {
        // Looks at the pending output first, then at the block's last inline. An empty block, or
        // one ending in a hard break, counts as line start, so no leading space is written.
        if (!pending.isEmpty())
            return isFormattingSpace(pending.back());
        if (block.inlines.empty() || block.inlines.back().kind == InlineNode::Kind::HardBreak)
            return true;
        const QString& last = block.inlines.back().text;
        return last.isEmpty() || isFormattingSpace(last.back());
    }

    void trimSoftTail(Sink& sink, BlockNode& block)
    {
        // Removes the single soft space addText left, and only if the last inline is still text;
        // an inline left empty is removed. softTail is cleared in every case, so a space is
        // trimmed at most once.
        if (sink.softTail && !block.inlines.empty() && block.inlines.back().kind == InlineNode::Kind::Text) {
            QString& t = block.inlines.back().text;
            t.chop(1);
            if (t.isEmpty())
                block.inlines.pop_back();
        }
        sink.softTail = false;
    }

    void addHardBreak(Sink& sink, TextMarks marks)
    {
        // A br outside any text block opens a paragraph to hold it.
        BlockNode& block = openTextBlock(sink);
        trimSoftTail(sink, block);
        appendHardBreak(block.inlines, marks & m_allowed);
    }

    void closeText(Sink& sink)
    {
        // After this, new inline content goes through openTextBlock and starts a new paragraph.
        if (sink.openText >= 0) {
            BlockNode& block = (*sink.blocks)[sink.openText];
            trimSoftTail(sink, block);
        }
        sink.openText = -1;
        sink.softTail = false;
    }

    RichTextSchema m_schema;
    TextMarks m_allowed;
};

} // namespace

RichTextDocument readHtml(const QString& html, RichTextSchema schema)
{
    RichTextDocument doc;
    doc.schema = schema;
    // Empty input gives a block-less document without trying either reader.
    if (html.isEmpty())
        return doc;
    // The stored form wins whenever readStoredForm accepts the text.
    if (auto stored = readStoredForm(html, schema))
        return std::move(*stored);
    return parseHtml(html, schema);
}

RichTextDocument parseHtml(const QString& html, RichTextSchema schema)
{
    RichTextDocument doc;
    doc.schema = schema;
    if (html.isEmpty())
        return doc;
    GumboDocument parsed(html);
    // A parse without a body yields no blocks.
    if (parsed.body())
        doc.blocks = Reader(schema).read(parsed.body());
    return doc;
}

} // namespace pinora

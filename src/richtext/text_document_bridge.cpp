/*
 * Moves documents between the block tree and the editor's QTextDocument. Loader writes each text
 * block with a block property holding the path of containers around it, plus Qt's heading, quote,
 * indent and list settings. Reader rebuilds the tree from those paths; for list blocks made by the
 * editor itself, which have no path, it uses Qt's list membership. Keys in a path tell which
 * blocks share a container, so place can close and open containers where the paths of neighbouring
 * blocks differ. restructureTextDocument applies a tree's block formats to a live editor without
 * touching its text.
 */
#include "richtext/text_document_bridge.h"

#include "richtext/html_reader.h"
#include "richtext/stored_html_writer.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <unordered_map>

namespace pinora {

namespace {

} // namespace

// Sets only the properties of the marks present and leaves the rest unset, so merging this format
// changes no other mark.
QTextCharFormat charFormatForMarks(TextMarks marks)
{
    QTextCharFormat f;
    if (marks & mark::Bold)
        f.setFontWeight(QFont::Bold);
    if (marks & mark::Italic)
        f.setFontItalic(true);
    if (marks & mark::Underline)
        f.setFontUnderline(true);
    if (marks & mark::Strike)
        f.setFontStrikeOut(true);
    return f;
}

// Sets the one mark's property explicitly on or off, so merging it can also clear a mark; Bold off
// sets Normal weight. Any other m gives an empty format.
QTextCharFormat markSwitchFormat(TextMarks m, bool on)
{
    QTextCharFormat f;
    if (m == mark::Bold)
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (m == mark::Italic)
        f.setFontItalic(on);
    else if (m == mark::Underline)
        f.setFontUnderline(on);
    else if (m == mark::Strike)
        f.setFontStrikeOut(on);
    return f;
}

TextMarks textMarksOf(const QTextCharFormat& f)
{
    TextMarks m = 0;
    // An unset weight reads as not bold; DemiBold and anything heavier count as Bold.
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        m |= mark::Bold;
    if (f.fontItalic())
        m |= mark::Italic;
    if (f.fontUnderline())
        m |= mark::Underline;
    if (f.fontStrikeOut())
        m |= mark::Strike;
    return m;
}

namespace {

// Every bullet list shows discs; an ordered list with no type, or a type outside the four letters,
// shows decimal numbers.
QTextListFormat::Style listStyleFor(const BlockNode& list)
{
    if (list.kind == BlockNode::Kind::BulletList)
        return QTextListFormat::ListDisc;
    if (list.listType == u"a")
        return QTextListFormat::ListLowerAlpha;
    if (list.listType == u"A")
        return QTextListFormat::ListUpperAlpha;
    if (list.listType == u"i")
        return QTextListFormat::ListLowerRoman;
    if (list.listType == u"I")
        return QTextListFormat::ListUpperRoman;
    return QTextListFormat::ListDecimal;
}

class Loader {
public:
    explicit Loader(QTextDocument& target) : m_cursor(&target) {}

    void load(const std::vector<BlockNode>& blocks)
    {
        Path path;
        loadBlocks(blocks, path);
    }

private:
    // Describes the containers around the next text block. text is the slash-joined chain of
    // segments stored under kContainerPathProperty; quotes and lists count the nesting levels.
    struct Path {
        QString text;
        int quotes = 0;
        int lists = 0;
        int listId = 0; // the innermost list, when the innermost container is an item
        bool firstInItem = false;
    };

    void loadBlocks(const std::vector<BlockNode>& blocks, Path& path)
    {
        for (const auto& b : blocks) {
            if (b.isTextBlock()) {
                loadTextBlock(b, path);
                // Only the first text block of an item becomes the list entry; later blocks in the
                // item are continuation paragraphs.
                path.firstInItem = false;
                continue;
            }
            Path inner = path;
            // Every container, items included, gets an id unique within this load, so two
            // containers that look alike still get distinct keys.
            const int id = m_nextId++;
            QString segment;
            switch (b.kind) {
            case BlockNode::Kind::Blockquote:
                segment = QLatin1Char('q') + QString::number(id);
                inner.quotes += 1;
                break;
            case BlockNode::Kind::BulletList:
                segment = QLatin1Char('u') + QString::number(id);
                inner.lists += 1;
                // The list's format is kept by id and indented by list depth; the QTextList itself
                // is created when the block of its first item arrives.
                m_listFormats[id] = listFormat(b, inner.lists);
                inner.listId = id;
                break;
            case BlockNode::Kind::OrderedList:
                // The segment also carries start and type, because Reader rebuilds both from the
                // path: id 3 with start 5 and type a gives "o3:5:a".
                segment = QLatin1Char('o') + QString::number(id) + QLatin1Char(':') +
                          QString::number(b.start) + QLatin1Char(':') + b.listType;
                inner.lists += 1;
                m_listFormats[id] = listFormat(b, inner.lists);
                inner.listId = id;
                break;
            case BlockNode::Kind::ListItem:
                segment = QLatin1Char('i') + QString::number(id);
                inner.firstInItem = true;
                break;
            default:
                break;
            }
            // For example, an item of a bullet list inside a quote gives "q1/u2/i3".
            inner.text = path.text.isEmpty() ? segment : path.text + QLatin1Char('/') + segment;
            loadBlocks(b.children, inner);
        }
    }

    static QTextListFormat listFormat(const BlockNode& list, int depth)
    {
        QTextListFormat f;
        f.setStyle(listStyleFor(list));
        f.setIndent(depth);
        return f;
    }

    void loadTextBlock(const BlockNode& b, const Path& path)
    {
        QTextBlockFormat bf;
        if (b.kind == BlockNode::Kind::Heading)
            bf.setHeadingLevel(b.level);
        if (!path.text.isEmpty())
            bf.setProperty(kContainerPathProperty, path.text);
        if (path.quotes > 0)
            bf.setProperty(QTextFormat::BlockQuoteLevel, path.quotes);
        // Continuation blocks in a list are indented to the list's depth; the item's first block
        // takes its indent from the list format instead.
        if (path.lists > 0 && !path.firstInItem)
            bf.setIndent(path.lists);
        // A cleared document still holds one block, so the first text block takes that block
        // instead of inserting a new one.
        if (m_first) {
            m_cursor.setBlockFormat(bf);
            m_cursor.setBlockCharFormat(QTextCharFormat());
            m_first = false;
        } else {
            m_cursor.insertBlock(bf, QTextCharFormat());
            // A block made after a list entry joins that list; the format set again decides.
            if (m_cursor.block().textList())
                m_cursor.setBlockFormat(bf);
        }
        // The first block of an item creates its list when the list id is first seen and joins
        // that list afterwards, so all items of one list stay one QTextList.
        if (path.firstInItem) {
            QTextList*& list = m_lists[path.listId];
            if (!list)
                list = m_cursor.createList(m_listFormats[path.listId]);
            else
                list->add(m_cursor.block());
        }
        for (const auto& i : b.inlines) {
            // Hard breaks become line separators, which stay inside the same block.
            if (i.kind == InlineNode::Kind::HardBreak)
                m_cursor.insertText(QString(QChar::LineSeparator), charFormatForMarks(i.marks));
            else
                m_cursor.insertText(i.text, charFormatForMarks(i.marks));
        }
    }

    QTextCursor m_cursor;
    bool m_first = true;
    int m_nextId = 1;
    // The Qt lists made so far and the formats waiting for them, both keyed by the ids used in
    // Path.
    std::unordered_map<int, QTextList*> m_lists;
    std::unordered_map<int, QTextListFormat> m_listFormats;
};

// One container on a block's path, as read back.
struct Segment {
    BlockNode::Kind kind;
    QString key; // identity: blocks sharing a key share the container
    int start = 1;
    QString listType;
};

Segment segment(BlockNode::Kind kind, QString key)
{
    Segment s;
    s.kind = kind;
    s.key = std::move(key);
    return s;
}

class Reader {
public:
    explicit Reader(RichTextSchema schema) : m_schema(schema), m_allowed(allowedMarks(schema)) {}

    // Blocks are placed in document order. Items are repaired only after every block is placed,
    // because later blocks can still add to an item.
    std::vector<BlockNode> read(const QTextDocument& source)
    {
        for (QTextBlock b = source.begin(); b.isValid(); b = b.next())
            place(b);
        for (auto& block : m_blocks)
            fixItems(block);
        // An editor always holds a block: a lone empty paragraph is the empty document.
        if (m_blocks.size() == 1 && m_blocks.front().kind == BlockNode::Kind::Paragraph &&
            m_blocks.front().inlines.empty())
            m_blocks.clear();
        return std::move(m_blocks);
    }

private:
    struct Open {
        QString key;
        BlockNode* node;
    };

    std::vector<Segment> segmentsOf(const QTextBlock& b)
    {
        std::vector<Segment> chain;
        const QString path = b.blockFormat().property(kContainerPathProperty).toString();
        for (QStringView part : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
            // Each part starts with a kind letter; ordered lists add start and type after ':'. The
            // key is the text before the first ':'.
            const QChar kind = part.front();
            const auto fields = part.split(u':');
            Segment s;
            s.key = fields.front().toString();
            if (kind == u'q') {
                // Titles drop quote segments, so quoted blocks come out at the outer level.
                if (m_schema == RichTextSchema::Title)
                    continue;
                s.kind = BlockNode::Kind::Blockquote;
            } else if (kind == u'u') {
                s.kind = BlockNode::Kind::BulletList;
            } else if (kind == u'o') {
                s.kind = BlockNode::Kind::OrderedList;
                if (fields.size() > 1)
                    s.start = parseListStart(fields[1].toUtf8().constData());
                // Only the four letters the stored form allows are kept; anything else leaves the
                // type empty.
                if (fields.size() > 2 &&
                    (fields[2] == u"a" || fields[2] == u"A" || fields[2] == u"i" || fields[2] == u"I"))
                    s.listType = fields[2].toString();
            } else if (kind == u'i') {
                s.kind = BlockNode::Kind::ListItem;
            } else {
                // Parts with any other kind letter are ignored.
                continue;
            }
            chain.push_back(std::move(s));
        }
        if (const QTextList* list = b.textList()) {
            // A list block opens a new item. Lists made by Qt's own editing carry no path.
            if (chain.empty() || chain.back().kind != BlockNode::Kind::ListItem) {
                Segment s;
                const auto style = list->format().style();
                // Disc, circle and square styles read as bullets. Any other style reads as an
                // ordered list with the default start and no type.
                s.kind = (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                          style == QTextListFormat::ListSquare)
                             ? BlockNode::Kind::BulletList
                             : BlockNode::Kind::OrderedList;
                // The key comes from the QTextList's address, so all blocks of one Qt list share
                // one list container.
                s.key = QStringLiteral("L%1").arg(quintptr(list));
                chain.push_back(s);
                chain.push_back(segment(BlockNode::Kind::ListItem, {}));
            }
            // Enter in a list item copies the item's path into the new block: the second list
            // block with that path is a new item, and the paragraphs after it belong to it.
            QString& key = chain.back().key;
            // The first list block with an item key keeps that key. A later one with the same key,
            // or one with an empty key, gets a new "#n" key and so starts a new item. m_instances
            // then points the old key at it, so the paragraphs after it join that item.
            auto [it, inserted] = m_instances.try_emplace(key, key);
            if (!inserted || key.isEmpty())
                it->second = QStringLiteral("#%1").arg(++m_fresh);
        }
        // Item segments are renamed to the item their key means now, for list blocks and for
        // continuation paragraphs alike.
        for (auto& s : chain) {
            if (s.kind != BlockNode::Kind::ListItem)
                continue;
            const auto it = m_instances.find(s.key);
            if (it != m_instances.end())
                s.key = it->second;
        }
        // Every list holds items and every item sits in a list.
        std::vector<Segment> fixed;
        for (size_t k = 0; k < chain.size(); ++k) {
            const bool isItem = chain[k].kind == BlockNode::Kind::ListItem;
            const bool afterList = !fixed.empty() && (fixed.back().kind == BlockNode::Kind::BulletList ||
                                                      fixed.back().kind == BlockNode::Kind::OrderedList);
            // An item with no list before it gets a bullet list keyed from the item. Anything
            // other than an item right after a list gets an item keyed from the list, so "u2/q4"
            // becomes "u2/u2-item/q4".
            if (isItem && !afterList)
                fixed.push_back(
                    segment(BlockNode::Kind::BulletList, chain[k].key + QLatin1StringView("-list")));
            if (!isItem && afterList)
                fixed.push_back(
                    segment(BlockNode::Kind::ListItem, fixed.back().key + QLatin1StringView("-item")));
            fixed.push_back(chain[k]);
        }
        // A text block cannot sit directly in a list, so a chain that ends in a list gets an item.
        if (!fixed.empty() && (fixed.back().kind == BlockNode::Kind::BulletList ||
                               fixed.back().kind == BlockNode::Kind::OrderedList))
            fixed.push_back(
                segment(BlockNode::Kind::ListItem, fixed.back().key + QLatin1StringView("-item")));
        // Bound the nesting as the HTML reader does: deeper containers give their content.
        while (int(fixed.size()) > kMaxContainerDepth)
            fixed.pop_back();
        // Trimming may leave a list last again; it is dropped so the block goes into the container
        // above.
        if (!fixed.empty() && (fixed.back().kind == BlockNode::Kind::BulletList ||
                               fixed.back().kind == BlockNode::Kind::OrderedList))
            fixed.pop_back();
        return fixed;
    }

    void place(const QTextBlock& b)
    {
        const std::vector<Segment> chain = segmentsOf(b);
        // The block shares containers with the one before for as long as the keys match. The rest
        // of the open stack is closed, and the chain's remaining containers are opened beneath.
        size_t common = 0;
        while (common < chain.size() && common < m_open.size() && m_open[common].key == chain[common].key)
            ++common;
        m_open.resize(common);
        for (size_t k = common; k < chain.size(); ++k) {
            BlockNode node;
            node.kind = chain[k].kind;
            node.start = chain[k].start;
            node.listType = chain[k].listType;
            auto& siblings = m_open.empty() ? m_blocks : m_open.back().node->children;
            siblings.push_back(std::move(node));
            m_open.push_back({chain[k].key, &siblings.back()});
        }
        auto& siblings = m_open.empty() ? m_blocks : m_open.back().node->children;
        siblings.push_back(textBlockOf(b));
    }

    BlockNode textBlockOf(const QTextBlock& b) const
    {
        BlockNode block;
        const int level = b.blockFormat().headingLevel();
        // Only levels 1 and 2 in a note become headings; other levels, and every title block, read
        // as paragraphs.
        if (m_schema == RichTextSchema::Note && (level == 1 || level == 2)) {
            block.kind = BlockNode::Kind::Heading;
            block.level = level;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // Marks outside the schema, such as strike in a title, are dropped here.
            const TextMarks marks = textMarksOf(fragment.charFormat()) & m_allowed;
            const QString text = fragment.text();
            qsizetype from = 0;
            // Splits the fragment at line breaks: each separator or '\n' becomes a hard break,
            // while an object replacement character is dropped without one. k reaches text.size(),
            // so the text after the last break is appended too.
            for (qsizetype k = 0; k <= text.size(); ++k) {
                const bool end = k == text.size();
                if (!end && text[k] != QChar::LineSeparator && text[k] != QChar::ParagraphSeparator &&
                    text[k] != u'\n' && text[k] != QChar::ObjectReplacementCharacter)
                    continue;
                appendText(block.inlines, text.mid(from, k - from), marks);
                if (!end && text[k] != QChar::ObjectReplacementCharacter)
                    appendHardBreak(block.inlines, marks);
                from = k + 1;
            }
        }
        return block;
    }

    // A list item starts with a paragraph, as the stored form requires.
    static void fixItems(BlockNode& block)
    {
        for (auto& child : block.children)
            fixItems(child);
        if (block.kind != BlockNode::Kind::ListItem)
            return;
        // An item without a leading text block gets an empty paragraph in front, and a leading
        // heading is turned into a paragraph.
        if (block.children.empty() || !block.children.front().isTextBlock()) {
            block.children.insert(block.children.begin(), BlockNode::paragraph());
        } else if (block.children.front().kind == BlockNode::Kind::Heading) {
            block.children.front().kind = BlockNode::Kind::Paragraph;
            block.children.front().level = 0;
        }
    }

    RichTextSchema m_schema;
    TextMarks m_allowed;
    std::vector<BlockNode> m_blocks;
    std::vector<Open> m_open;
    std::unordered_map<QString, QString> m_instances; // item key in paths -> the item it means now
    int m_fresh = 0;
};

} // namespace

void loadTextDocument(QTextDocument& target, const RichTextDocument& doc)
{
    // Loading starts the editor's history; it is not a step the user could undo.
    const bool undo = target.isUndoRedoEnabled();
    // The setting is turned off only for the load and then restored as it was.
    target.setUndoRedoEnabled(false);
    target.clear();
    Loader(target).load(doc.blocks);
    target.setUndoRedoEnabled(undo);
}

RichTextDocument readTextDocument(const QTextDocument& source, RichTextSchema schema)
{
    RichTextDocument doc;
    doc.schema = schema;
    doc.blocks = Reader(schema).read(source);
    return doc;
}

void loadStoredHtml(QTextDocument& target, const QString& html, RichTextSchema schema)
{
    loadTextDocument(target, readHtml(html, schema));
}

bool restructureTextDocument(QTextDocument& editor, const RichTextDocument& doc)
{
    QTextDocument shaped;
    loadTextDocument(shaped, doc);
    // The tree is applied only when it gives the same block count and plain text as the editor;
    // otherwise false is returned and the editor is unchanged.
    if (shaped.blockCount() != editor.blockCount() || shaped.toPlainText() != editor.toPlainText())
        return false;
    QTextCursor edit(&editor);
    // All format changes form one edit block, so the user can undo them in a single step.
    edit.beginEditBlock();
    std::unordered_map<const QTextList*, QTextList*> lists;
    QTextBlock target = editor.begin();
    for (QTextBlock source = shaped.begin(); source.isValid();
         source = source.next(), target = target.next()) {
        QTextBlockFormat format = source.blockFormat();
        // Clearing the object index stops the shaped document's list membership from being copied;
        // lists are rebuilt just below.
        format.clearProperty(QTextFormat::ObjectIndex);
        QTextCursor c(target);
        c.setBlockFormat(format);
        if (const QTextList* list = source.textList()) {
            // Each list of the shaped document maps to one new list in the editor, created at its
            // first block and extended with every later one.
            QTextList*& mapped = lists[list];
            if (!mapped)
                mapped = c.createList(list->format());
            else
                mapped->add(target);
        }
    }
    edit.endEditBlock();
    return true;
}

QString storedHtmlOf(const QTextDocument& source, RichTextSchema schema)
{
    const RichTextDocument doc = readTextDocument(source, schema);
    // A document with no text and no hard break is stored as "".
    return isEmptyContent(doc) ? QString() : writeStoredHtml(doc);
}

} // namespace pinora

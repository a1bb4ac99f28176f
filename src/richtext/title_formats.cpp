/*
 * Implements the title's Format menu, which applies a format to the whole title. Each string entry
 * point reads stored HTML through the title schema, changes the RichTextDocument, and writes it
 * back through storedOrEmpty, so content that ends up empty is stored as "". A mark counts as
 * active when markActive finds it across the text runs, and a list kind counts as active when
 * listActive finds it on every top-level block. toggleWholeTitleFormat uses that test to choose
 * between removing and adding. applyTitleMarks toggles only the marks whose state differs from the
 * wanted set.
 */
#include "richtext/title_formats.h"

#include "richtext/html_reader.h"
#include "richtext/stored_html_writer.h"

#include <algorithm>

namespace pinora {

namespace {

// Holds each format once, so titleFormatFromName can find a format by comparing the name
// titleFormatName gives for it.
constexpr TitleFormat kAllFormats[] = {TitleFormat::Bold, TitleFormat::Italic, TitleFormat::Underline,
                                       TitleFormat::Bullet, TitleFormat::Ordered};

// List formats have no mark and map to 0.
TextMarks markOf(TitleFormat f)
{
    switch (f) {
    case TitleFormat::Bold:
        return mark::Bold;
    case TitleFormat::Italic:
        return mark::Italic;
    case TitleFormat::Underline:
        return mark::Underline;
    default:
        return 0;
    }
}

bool isBlank(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

// Only text runs with at least one character count. Blank runs are ignored unless every run is
// blank. Example: "Hi" bold, " " plain, "you" bold gives anyNonBlank and allNonBlank, so bold is
// active. With no qualifying run at all, allRuns stays true and the result is true.
bool markActive(const RichTextDocument& doc, TextMarks m)
{
    bool anyNonBlank = false;
    bool allNonBlank = true;
    bool allRuns = true;
    forEachInline(doc.blocks, [&](const InlineNode& i) {
        if (i.kind != InlineNode::Kind::Text || i.text.isEmpty())
            return;
        const bool has = i.marks & m;
        allRuns = allRuns && has;
        if (!isBlank(i.text)) {
            anyNonBlank = true;
            allNonBlank = allNonBlank && has;
        }
    });
    return anyNonBlank ? allNonBlank : allRuns;
}

// An empty document is never a list. A bullet list followed by a paragraph is not active either,
// because every top-level block must be of this kind.
bool listActive(const RichTextDocument& doc, BlockNode::Kind kind)
{
    return !doc.blocks.empty() && std::all_of(doc.blocks.begin(), doc.blocks.end(),
                                              [&](const BlockNode& b) { return b.kind == kind; });
}

// Recurses into every block's children, so text blocks inside list items and quotes are reached as
// well.
void forEachTextBlock(std::vector<BlockNode>& blocks, const auto& f)
{
    for (auto& b : blocks) {
        if (b.isTextBlock())
            f(b);
        forEachTextBlock(b.children, f);
    }
}

// A heading loses its level and becomes a paragraph. Any other non-text block gets an empty
// paragraph before it, so the item still opens with a paragraph.
BlockNode itemFor(BlockNode block)
{
    BlockNode item;
    item.kind = BlockNode::Kind::ListItem;
    if (block.kind == BlockNode::Kind::Heading) {
        block.kind = BlockNode::Kind::Paragraph;
        block.level = 0;
    } else if (!block.isTextBlock()) {
        item.children.push_back(BlockNode::paragraph());
    }
    item.children.push_back(std::move(block));
    return item;
}

void toggleList(RichTextDocument& doc, BlockNode::Kind kind)
{
    // Here every top-level block is a list of this kind, so the children of each item become
    // top-level blocks in order and the list and item wrappers are dropped.
    if (listActive(doc, kind)) {
        std::vector<BlockNode> lifted;
        for (auto& list : doc.blocks)
            for (auto& item : list.children)
                for (auto& child : item.children)
                    lifted.push_back(std::move(child));
        doc.blocks = std::move(lifted);
        return;
    }
    // An empty document gets one empty paragraph so the new list has an item.
    if (doc.blocks.empty())
        doc.blocks.push_back(BlockNode::paragraph());
    BlockNode list;
    list.kind = kind;
    // When the document already opens with an ordered list, its start and type carry over, so
    // numbering like "3, a" survives wrapping further blocks in.
    if (kind == BlockNode::Kind::OrderedList && doc.blocks.front().kind == kind) {
        list.start = doc.blocks.front().start;
        list.listType = doc.blocks.front().listType;
    }
    // Example: a paragraph A followed by a bullet list with items B and C, toggled to ordered,
    // becomes one ordered list with items A, B, C.
    for (auto& block : doc.blocks) {
        if (block.isList()) {
            for (auto& item : block.children)
                list.children.push_back(std::move(item));
        } else {
            list.children.push_back(itemFor(std::move(block)));
        }
    }
    doc.blocks.clear();
    doc.blocks.push_back(std::move(list));
}

QString storedOrEmpty(const RichTextDocument& doc)
{
    return isEmptyContent(doc) ? QString() : writeStoredHtml(doc);
}

} // namespace

// Out-of-range values fall through to an empty name.
QString titleFormatName(TitleFormat format)
{
    switch (format) {
    case TitleFormat::Bold:
        return QStringLiteral("bold");
    case TitleFormat::Italic:
        return QStringLiteral("italic");
    case TitleFormat::Underline:
        return QStringLiteral("underline");
    case TitleFormat::Bullet:
        return QStringLiteral("bullet");
    case TitleFormat::Ordered:
        return QStringLiteral("ordered");
    }
    return {};
}

std::optional<TitleFormat> titleFormatFromName(QStringView name)
{
    for (TitleFormat f : kAllFormats)
        if (titleFormatName(f) == name)
            return f;
    return std::nullopt;
}

std::vector<TitleFormat> activeTitleFormats(const RichTextDocument& doc, TextMarks caretMarks)
{
    std::vector<TitleFormat> active;
    // Without text, only the caret marks are reported, so list kinds are not reported even when
    // the blocks are lists.
    if (!hasText(doc)) {
        for (TitleFormat f : {TitleFormat::Bold, TitleFormat::Italic, TitleFormat::Underline})
            if (caretMarks & markOf(f))
                active.push_back(f);
        return active;
    }
    for (TitleFormat f : {TitleFormat::Bold, TitleFormat::Italic, TitleFormat::Underline})
        if (markActive(doc, markOf(f)))
            active.push_back(f);
    if (listActive(doc, BlockNode::Kind::BulletList))
        active.push_back(TitleFormat::Bullet);
    if (listActive(doc, BlockNode::Kind::OrderedList))
        active.push_back(TitleFormat::Ordered);
    return active;
}

void toggleWholeTitleFormat(RichTextDocument& doc, TitleFormat format)
{
    // List toggles work even without text; mark toggles below need text.
    if (format == TitleFormat::Bullet) {
        toggleList(doc, BlockNode::Kind::BulletList);
        return;
    }
    if (format == TitleFormat::Ordered) {
        toggleList(doc, BlockNode::Kind::OrderedList);
        return;
    }
    if (!hasText(doc))
        return;
    const TextMarks m = markOf(format);
    // Whether to remove is decided once, before any run changes, so every run ends in the same
    // state. mergeInlines is then run on each block, because runs that differed only in this mark
    // now match.
    const bool remove = markActive(doc, m);
    forEachTextBlock(doc.blocks, [&](BlockNode& block) {
        for (auto& i : block.inlines)
            i.marks = remove ? TextMarks(i.marks & ~m) : TextMarks(i.marks | m);
        mergeInlines(block.inlines);
    });
}

QStringList activeTitleFormats(const QString& html)
{
    QStringList names;
    // Empty HTML reports nothing without being read.
    if (html.isEmpty())
        return names;
    for (TitleFormat f : activeTitleFormats(readHtml(html, RichTextSchema::Title)))
        names.append(titleFormatName(f));
    return names;
}

QString toggleTitleFormat(const QString& html, const QString& format)
{
    // An unknown format name changes nothing, but the HTML is still rewritten through the schema.
    RichTextDocument doc = readHtml(html, RichTextSchema::Title);
    if (const auto f = titleFormatFromName(format))
        toggleWholeTitleFormat(doc, *f);
    return storedOrEmpty(doc);
}

QStringList titleMarks(const QString& html)
{
    QStringList marks;
    for (const QString& name : activeTitleFormats(html))
        if (name == u"bold" || name == u"italic" || name == u"underline")
            marks.append(name);
    return marks;
}

// Mark names other than the three are ignored. Example: bold-only HTML with marks ["italic"]
// toggles bold off and italic on, leaving underline alone. A title without text stays as it is,
// because mark toggles need text.
QString applyTitleMarks(const QString& html, const QStringList& marks)
{
    if (html.isEmpty())
        return {};
    RichTextDocument doc = readHtml(html, RichTextSchema::Title);
    const std::vector<TitleFormat> active = activeTitleFormats(doc);
    for (TitleFormat f : {TitleFormat::Bold, TitleFormat::Italic, TitleFormat::Underline}) {
        const bool has = std::find(active.begin(), active.end(), f) != active.end();
        if (has != marks.contains(titleFormatName(f)))
            toggleWholeTitleFormat(doc, f);
    }
    return storedOrEmpty(doc);
}

} // namespace pinora

/*
 * Holds the basic helpers for the block tree: which marks each schema allows, emptiness tests, and
 * building inline runs. appendText is the one place where neighbouring text with equal marks joins
 * into a single run, and mergeInlines rebuilds a whole list through it after marks were changed.
 */
#include "richtext/rich_text_document.h"

namespace pinora {

// Notes allow all four marks; titles allow every mark except Strike.
TextMarks allowedMarks(RichTextSchema schema)
{
    return schema == RichTextSchema::Note ? (mark::Bold | mark::Italic | mark::Underline | mark::Strike)
                                          : (mark::Bold | mark::Italic | mark::Underline);
}

BlockNode BlockNode::paragraph(std::vector<InlineNode> inlines)
{
    BlockNode b;
    b.kind = Kind::Paragraph;
    b.inlines = std::move(inlines);
    return b;
}

namespace {

// Recurses into children, so text inside a list item or quote also counts; a hard break with no
// text still makes the tree non-empty.
bool blocksEmpty(const std::vector<BlockNode>& blocks)
{
    for (const auto& b : blocks) {
        for (const auto& i : b.inlines)
            if (i.kind == InlineNode::Kind::HardBreak || !i.text.isEmpty())
                return false;
        if (!blocksEmpty(b.children))
            return false;
    }
    return true;
}

} // namespace

bool isEmptyContent(const RichTextDocument& doc)
{
    return blocksEmpty(doc.blocks);
}

bool hasText(const RichTextDocument& doc)
{
    bool found = false;
    forEachInline(doc.blocks, [&](const InlineNode& i) {
        if (i.kind == InlineNode::Kind::Text && !i.text.isEmpty())
            found = true;
    });
    return found;
}

void appendText(std::vector<InlineNode>& inlines, const QString& text, TextMarks marks)
{
    // Empty text adds nothing, which is how mergeInlines drops empty runs.
    if (text.isEmpty())
        return;
    if (!inlines.empty() && inlines.back().kind == InlineNode::Kind::Text && inlines.back().marks == marks) {
        inlines.back().text += text;
        return;
    }
    inlines.push_back({InlineNode::Kind::Text, marks, text});
}

void appendHardBreak(std::vector<InlineNode>& inlines, TextMarks marks)
{
    inlines.push_back({InlineNode::Kind::HardBreak, marks, {}});
}

void mergeInlines(std::vector<InlineNode>& inlines)
{
    std::vector<InlineNode> merged;
    merged.reserve(inlines.size());
    // Hard breaks go in as they are and never merge with the text around them.
    for (auto& i : inlines) {
        if (i.kind == InlineNode::Kind::HardBreak)
            merged.push_back(std::move(i));
        else
            appendText(merged, i.text, i.marks);
    }
    inlines = std::move(merged);
}

} // namespace pinora

#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pinora {

// Which card's rules a rich text follows: notes have headings, blockquotes and strike, titles not.
enum class RichTextSchema : std::uint8_t { Note, Title };

// The four marks as bits; a title never carries Strike.
using TextMarks = std::uint8_t;
namespace mark {
inline constexpr TextMarks Bold = 1;
inline constexpr TextMarks Italic = 2;
inline constexpr TextMarks Underline = 4;
inline constexpr TextMarks Strike = 8;
// Outermost first: the order in which the stored form nests the mark elements.
inline constexpr TextMarks Ordered[] = {Bold, Italic, Underline, Strike};
} // namespace mark

TextMarks allowedMarks(RichTextSchema schema);

struct InlineNode {
    enum class Kind : std::uint8_t { Text, HardBreak };
    Kind kind = Kind::Text;
    TextMarks marks = 0;
    QString text; // empty for a hard break; never holds a line feed

    bool operator==(const InlineNode&) const = default;
};

struct BlockNode {
    enum class Kind : std::uint8_t { Paragraph, Heading, BulletList, OrderedList, ListItem, Blockquote };
    Kind kind = Kind::Paragraph;
    int level = 0;                   // heading level, 1 or 2
    int start = 1;                   // ordered list start number
    QString listType;                // ordered list "type" as read ("a", "A", "i", "I"); empty when none
    std::vector<InlineNode> inlines; // paragraph and heading
    std::vector<BlockNode> children; // lists, list items and blockquotes

    bool isTextBlock() const { return kind == Kind::Paragraph || kind == Kind::Heading; }
    bool isList() const { return kind == Kind::BulletList || kind == Kind::OrderedList; }
    bool operator==(const BlockNode&) const = default;

    static BlockNode paragraph(std::vector<InlineNode> inlines = {});
};

// A note or title as a tree of schema blocks. Valid trees hold only the schema's blocks and
// marks, every list item starts with a paragraph, lists and blockquotes are never empty, and
// neighbouring text runs with equal marks are merged.
struct RichTextDocument {
    RichTextSchema schema = RichTextSchema::Note;
    std::vector<BlockNode> blocks;

    bool operator==(const RichTextDocument&) const = default;
};

// Lists, items and blockquotes deeper than this are read as their content: it bounds every
// walk over the tree whatever the input was.
inline constexpr int kMaxContainerDepth = 64;

// True when no block holds a character (a space counts) or a hard break.
bool isEmptyContent(const RichTextDocument& doc);

// True when some text run holds at least one character.
bool hasText(const RichTextDocument& doc);

// Appends text with marks to a block's inlines, merging with a preceding run of equal marks.
void appendText(std::vector<InlineNode>& inlines, const QString& text, TextMarks marks);
void appendHardBreak(std::vector<InlineNode>& inlines, TextMarks marks);

// Calls f(inline) for every inline node of every text block, in document order.
template <typename F> void forEachInline(std::vector<BlockNode>& blocks, F&& f)
{
    for (auto& b : blocks) {
        for (auto& i : b.inlines)
            f(i);
        forEachInline(b.children, f);
    }
}
template <typename F> void forEachInline(const std::vector<BlockNode>& blocks, F&& f)
{
    for (const auto& b : blocks) {
        for (const auto& i : b.inlines)
            f(i);
        forEachInline(b.children, f);
    }
}

// Merges neighbouring runs of equal marks and drops empty runs, after marks were changed.
void mergeInlines(std::vector<InlineNode>& inlines);

} // namespace pinora

#pragma once

#include "richtext/rich_text_document.h"

#include <optional>

namespace pinora {

// Block structure edits of the live editor, on the schema tree. Text blocks are counted in
// document order, as the editor's paragraphs are. Each returns false when it changed nothing.

// The list kind of the innermost list the text block sits in.
std::optional<BlockNode::Kind> listKindAt(const RichTextDocument& doc, int block);
bool inBlockquote(const RichTextDocument& doc, int block);

// In a list of this kind: the items holding the blocks leave it. In a list of the other kind:
// that list changes kind. Otherwise the blocks are wrapped into a new list, one item each.
bool toggleList(RichTextDocument& doc, int first, int last, BlockNode::Kind kind, int start = 1);

// Inside a blockquote: the quote gives its blocks back. Otherwise the blocks go into a new one.
bool toggleBlockquote(RichTextDocument& doc, int first, int last);

// Tab: the item starting with this block goes into a list at the end of the item before it.
bool sinkListItem(RichTextDocument& doc, int block);
// Shift+Tab: the item starting with this block moves out one level (out of the list at the
// top), taking the items after it along as its own sub-list.
bool liftListItem(RichTextDocument& doc, int block);
// Whether the block is the first paragraph of a list item.
bool startsListItem(const RichTextDocument& doc, int block);

} // namespace pinora

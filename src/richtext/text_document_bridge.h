#pragma once

#include "richtext/rich_text_document.h"

#include <QString>
#include <QTextFormat>

class QTextCharFormat;
class QTextDocument;

namespace pinora {

// The bridge between a schema document and the QTextDocument that a live editor edits.
//
// A QTextDocument is a flat run of blocks, so the tree is kept per block:
// - headings are the block format's heading level;
// - the first paragraph of every list item belongs to a QTextList (bullet or numbered, indent
//   by nesting), so Qt's own list editing applies; further paragraphs of the item do not;
// - every block carries kContainerPathProperty, the path of containers it sits in, e.g.
//   "q1/o2:3:a/i3" (blockquote 1, ordered list 2 starting at 3 of type a, item 3); a block that
//   is in a QTextList starts a new item, so Enter in a list item makes the next item;
// - hard breaks are line separators (U+2028); the marks are the character format's weight
//   (bold from DemiBold up), italic, underline and strike-out.
// Reading back ignores whatever the schema does not hold. Loading a document and reading it
// back gives the same document, so the stored HTML survives an editing session unchanged.
inline constexpr int kContainerPathProperty = QTextFormat::UserProperty + 0x5100;

// The marks a character format stands for, and the format that shows marks.
TextMarks textMarksOf(const QTextCharFormat& format);
QTextCharFormat charFormatForMarks(TextMarks marks);
// A format that switches one mark on or off when merged into text.
QTextCharFormat markSwitchFormat(TextMarks mark, bool on);

// Replaces the content of target with doc; the editor's undo history starts afresh.
void loadTextDocument(QTextDocument& target, const RichTextDocument& doc);

// Reads an editor's content into the schema.
RichTextDocument readTextDocument(const QTextDocument& source, RichTextSchema schema);

// Stored HTML into an editor: read through the schema, then loaded.
void loadStoredHtml(QTextDocument& target, const QString& html, RichTextSchema schema);

// Gives the editor's blocks the block formats and lists of doc, whose text (block by block) is
// the editor's text, as one undo step that keeps the character formats, the caret and the
// selection. False, with nothing changed, when the texts differ.
bool restructureTextDocument(QTextDocument& editor, const RichTextDocument& doc);

// An editor's content as the text a card stores: "" when the content is empty (no character
// and no hard break in any block), otherwise the stored HTML form.
QString storedHtmlOf(const QTextDocument& source, RichTextSchema schema);

} // namespace pinora

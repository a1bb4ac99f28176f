/*
 * Tests the live title editing helpers on a QTextDocument. loadStoredHtml fills the editor, and
 * storedHtmlOf turns it back into the title's stored form for comparison. toggleWholeTitleFormat
 * applies or removes a mark or list kind across the whole title, whatever the selection covers.
 * activeTitleFormats reports only the formats the whole title shares.
 */
#include "richtext/live_title_formats.h"

#include "richtext/text_document_bridge.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

QString stored(const QTextDocument& editor)
{
    return storedHtmlOf(editor, RichTextSchema::Title);
}

} // namespace

TEST(LiveTitleFormats, WholeTitleMarkToggleKeepsTheSelection)
{
    QTextDocument editor;
    loadStoredHtml(editor, "<p><strong>Hello</strong> world</p>", RichTextSchema::Title);
    QTextCursor caret(&editor);
    caret.setPosition(2);
    caret.setPosition(4, QTextCursor::KeepAnchor);
    // Only Hello is bold, so bold is not active and the first toggle adds bold to all the text
    // instead of removing it.
    EXPECT_TRUE(activeTitleFormats(caret).empty()); // partly bold

    toggleWholeTitleFormat(caret, TitleFormat::Bold);
    EXPECT_EQ(stored(editor), "<p><strong>Hello world</strong></p>");
    EXPECT_EQ(activeTitleFormats(caret), std::vector<TitleFormat>{TitleFormat::Bold});
    EXPECT_EQ(caret.anchor(), 2);
    EXPECT_EQ(caret.position(), 4);

    toggleWholeTitleFormat(caret, TitleFormat::Bold);
    EXPECT_EQ(stored(editor), "<p>Hello world</p>");
    EXPECT_EQ(caret.anchor(), 2);
    EXPECT_EQ(caret.position(), 4);

    // Each toggle is one step of the editor's own undo.
    editor.undo();
    EXPECT_EQ(stored(editor), "<p><strong>Hello world</strong></p>");
}

TEST(LiveTitleFormats, WholeTitleListToggleInPlace)
{
    QTextDocument editor;
    loadStoredHtml(editor, "<p>a</p><p><em>b</em></p>", RichTextSchema::Title);
    QTextCursor caret(&editor);
    // Position 3 is just after b: a is at 0, the block boundary at 1 and b at 2.
    caret.setPosition(3);
    toggleWholeTitleFormat(caret, TitleFormat::Ordered);
    EXPECT_EQ(stored(editor), "<ol><li><p>a</p></li><li><p><em>b</em></p></li></ol>");
    EXPECT_EQ(activeTitleFormats(caret), std::vector<TitleFormat>{TitleFormat::Ordered});
    EXPECT_EQ(caret.position(), 3);

    // Toggling another list kind changes the list type in place. Toggling the same kind again
    // removes the list and restores the paragraphs with their marks.
    toggleWholeTitleFormat(caret, TitleFormat::Bullet);
    EXPECT_EQ(stored(editor), "<ul><li><p>a</p></li><li><p><em>b</em></p></li></ul>");
    toggleWholeTitleFormat(caret, TitleFormat::Bullet);
    EXPECT_EQ(stored(editor), "<p>a</p><p><em>b</em></p>");
    EXPECT_EQ(caret.position(), 3);
}

TEST(LiveTitleFormats, EmptyTitleTogglesAtTheCaret)
{
    QTextDocument editor;
    loadStoredHtml(editor, "", RichTextSchema::Title);
    QTextCursor caret(&editor);
    // With no text, the toggle sets the format at the caret, so text typed afterwards picks it up.
    toggleWholeTitleFormat(caret, TitleFormat::Italic);
    EXPECT_EQ(activeTitleFormats(caret), std::vector<TitleFormat>{TitleFormat::Italic});
    caret.insertText("typed");
    EXPECT_EQ(stored(editor), "<p><em>typed</em></p>");

    QTextDocument list;
    QTextCursor listCaret(&list);
    toggleWholeTitleFormat(listCaret, TitleFormat::Bullet);
    EXPECT_EQ(stored(list), ""); // an empty list item is still empty content
    listCaret.insertText("x");
    EXPECT_EQ(stored(list), "<ul><li><p>x</p></li></ul>");
}

/*
 * Tests that stored HTML loaded into a QTextDocument with loadStoredHtml, then read back with
 * readTextDocument and writeStoredHtml or storedHtmlOf, comes out unchanged. Fixtures are first
 * checked to be already normalised, so any difference in a round trip comes from the editor bridge
 * and not from normalisation. Other cases look at the QTextDocument's blocks directly, to check
 * that headings, lists, line breaks and bold are held as native Qt structure. Further cases check
 * that edits made through Qt's own cursor API read back in the schema's form, and that content
 * without text reads back as the empty string.
 */
#include "richtext/text_document_bridge.h"

#include "richtext/html_reader.h"
#include "richtext/stored_html.h"
#include "richtext/stored_html_writer.h"
#include "richtext_test_util.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Loads html into a fresh editor for the given schema, reads the editor back into the schema's
// document model and writes that as stored HTML; a faithful bridge returns its input unchanged.
QString roundTrip(const QString& html, RichTextSchema schema)
{
    QTextDocument editor;
    loadStoredHtml(editor, html, schema);
    return writeStoredHtml(readTextDocument(editor, schema));
}

} // namespace

TEST(TextDocumentBridge, NormalisedHtmlSurvivesTheEditor)
{
    // Each fixture stresses one structure: empty paragraphs, whitespace and entities, headings,
    // nested marks, hard breaks inside marks, items with further paragraphs and nested lists,
    // ordered start and type values including a negative start, adjacent separate lists, quotes
    // holding lists, and characters outside the Basic Multilingual Plane.
    const char* notes[] = {
        "",
        "<p></p><p></p>",
        "<p> </p>",
        "<p>plain  text\twith  spaces&nbsp;&amp;&lt;&gt;</p>",
        "<h1>Title</h1><h2>Sub</h2><p>body</p>",
        "<p><strong>b</strong><em>i</em><u>u</u><s>s</s><strong><em><u><s>all</s></u></em></strong></p>",
        "<p><strong>a<br>b</strong><br><em>c</em></p>",
        "<p><br></p><h1></h1>",
        "<ul><li><p>a</p></li><li><p>b</p><p>more</p><ul><li><p>c</p></li></ul></li></ul><p>after</p>",
        "<ol start=\"3\" type=\"a\"><li><p>x</p><ol start=\"-1\"><li><p>y</p></li></ol></li></ol>"
        "<ol><li><p>z</p></li></ol>",
        "<ul><li><p>one list</p></li></ul><ul><li><p>another list</p></li></ul>",
        "<ul><li><p></p><ul><li><p>deep</p></li></ul></li></ul>",
        "<blockquote><p>q</p><ul><li><p>i</p><blockquote><h2>deeper</h2></blockquote></li></ul></blockquote>"
        "<blockquote><p>second quote</p></blockquote>",
        "<p>\u2764\ufe0f \U0001F600 caf\u00e9</p>",
    };
    for (const char* n : notes) {
        const QString html = normalizeNoteHtml(QString::fromUtf8(n));
        // ASSERT rather than EXPECT: a fixture that normalisation would change cannot test the
        // editor, so the test stops at it.
        ASSERT_EQ(html, QString::fromUtf8(n)) << "fixture is not normalised: " << n;
        EXPECT_EQ(roundTrip(html, RichTextSchema::Note), html) << n;
    }
    // The title schema gets its own cases, which keep marks, two paragraphs and an ordered list
    // with its start value.
    const char* titles[] = {
        "<p><strong>Big</strong> title</p><p>second line</p>",
        "<ol start=\"2\"><li><p><u>x</u></p></li></ol>",
    };
    for (const char* t : titles)
        EXPECT_EQ(roundTrip(QString::fromUtf8(t), RichTextSchema::Title), QString::fromUtf8(t)) << t;
}

TEST(TextDocumentBridge, EditorHoldsTheStructureNatively)
{
    QTextDocument editor;
    loadStoredHtml(editor,
                   "<h2>H</h2><ul><li><p>a</p><p>cont</p></li><li><p>b<br>c</p></li></ul>"
                   "<ol start=\"5\"><li><p><strong>n</strong></p></li></ol>",
                   RichTextSchema::Note);
    // Five blocks: the heading, item a, its continuation paragraph, item b (whose br is a line
    // separator inside one block), and the ordered item.
    ASSERT_EQ(editor.blockCount(), 5);
    QTextBlock b = editor.begin();
    EXPECT_EQ(b.blockFormat().headingLevel(), 2);
    b = b.next();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
    const QTextList* bullets = b.textList();
    b = b.next();
    EXPECT_EQ(b.textList(), nullptr); // a further paragraph of the item is no list entry
    b = b.next();
    // The continuation paragraph does not end the list: item b still belongs to the same QTextList
    // as item a.
    EXPECT_EQ(b.textList(), bullets);
    EXPECT_EQ(b.text(), QString("b") + QChar::LineSeparator + "c");
    b = b.next();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
    // A list of another style is a separate QTextList, even though it directly follows the
    // bullets.
    EXPECT_NE(b.textList(), bullets);
    // Bold is checked by weight, so any weight at or above QFont::Bold passes.
    EXPECT_GE(b.begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST(TextDocumentBridge, EditingInTheEditorReadsBackIntoTheSchema)
{
    QTextDocument editor;
    loadStoredHtml(editor, "<ul><li><p>a</p></li></ul><p>tail</p>", RichTextSchema::Note);
    QTextCursor cursor(editor.begin());
    cursor.movePosition(QTextCursor::EndOfBlock);
    // Enter in a list item starts the next item; Qt keeps the new block in the list.
    cursor.insertBlock();
    cursor.insertText("b");
    // A bold word and a hard break typed at the end of the document.
    QTextCursor end(&editor);
    // A second cursor at the very end, after the text tail, so what it types joins that paragraph.
    end.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The line separator is typed with the bold format too, so the br falls inside the strong run,
    // as the expected HTML shows.
    end.insertText(QString(QChar::LineSeparator) + "B", bold);
    EXPECT_EQ(storedHtmlOf(editor, RichTextSchema::Note),
              "<ul><li><p>a</p></li><li><p>b</p></li></ul><p>tail<strong><br>B</strong></p>");
    // Undo goes back to the loaded content and no further.
    while (editor.isUndoAvailable())
        editor.undo();
    EXPECT_EQ(storedHtmlOf(editor, RichTextSchema::Note), "<ul><li><p>a</p></li></ul><p>tail</p>");

    // A list Qt makes by itself (no container path) still reads as a list.
    QTextDocument fresh;
    QTextCursor c(&fresh);
    c.insertText("x");
    // createList turns the current block into a decimal list, and the following insertBlock
    // extends it, giving two items.
    c.createList(QTextListFormat::ListDecimal);
    c.insertBlock();
    c.insertText("y");
    EXPECT_EQ(storedHtmlOf(fresh, RichTextSchema::Note), "<ol><li><p>x</p></li><li><p>y</p></li></ol>");
}

TEST(TextDocumentBridge, StoredTextOfAnEditor)
{
    QTextDocument editor;
    // Each of these has structure but no text, and each stores as the empty string rather than as
    // empty tags.
    for (const char* empty : {"", "<p></p><p></p><p></p>", "<ul><li><p></p></li></ul>", "<h1></h1>"}) {
        loadStoredHtml(editor, empty, RichTextSchema::Note);
        EXPECT_EQ(storedHtmlOf(editor, RichTextSchema::Note), "") << empty;
    }
    // Loading empty content replaces the earlier content before the single space is typed.
    loadStoredHtml(editor, "", RichTextSchema::Note);
    QTextCursor(&editor).insertText(" ");
    EXPECT_EQ(storedHtmlOf(editor, RichTextSchema::Note), "<p> </p>"); // one space is content

    // A title editor never yields what the title schema cannot hold.
    loadStoredHtml(editor, "<h1>h</h1><blockquote><p><s>q</s></p></blockquote>", RichTextSchema::Note);
    // Reading a note editor with the Title schema turns the heading and the quote into plain
    // paragraphs and drops strike.
    EXPECT_EQ(storedHtmlOf(editor, RichTextSchema::Title), "<p>h</p><p>q</p>");
}

TEST(TextDocumentBridge, NormalisedMessyAndDeepInputSurvivesTheEditor)
{
    // Two hundred unclosed openings, cycling through a quote, an ordered item with text x and a
    // bulleted item with bold y; whatever normalisation makes of this depth must still survive the
    // editor.
    QString deep;
    for (int i = 0; i < 200; ++i)
        deep += i % 3 == 0 ? "<blockquote>" : (i % 3 == 1 ? "<ol start=\"7\"><li>x" : "<ul><li><b>y</b>");
    // Loose text and stray items in a div, preformatted text, text directly inside a list, a div
    // inside a heading, a list in a table cell, and marks given only as inline CSS.
    const QString inputs[] = {
        deep,
        "<div>loose <b>text</b><p>para</p>tail<li>stray</li><li>items</li></div><pre>a\n b</pre>",
        "<ul>x<li>a</li><ul><li>b</li></ul><p>c</p></ul><h1>a<div>b</div></h1>",
        "<table><tr><td><ol type=\"I\" start=\"0\"><li><h2>t</h2></li></ol></td></tr></table>",
        "<p style=\"font-weight:800;font-style:italic;text-decoration:underline line-through\">s<br>t</p>",
    };
    for (const QString& in : inputs) {
        for (auto schema : {RichTextSchema::Note, RichTextSchema::Title}) {
            const QString html =
                schema == RichTextSchema::Note ? normalizeNoteHtml(in) : normalizeTitleHtml(in);
            // Every input has text, so normalising must not drop it all; an empty result would let
            // the round trip pass trivially.
            ASSERT_FALSE(html.isEmpty());
            // Only the first 80 characters go into the failure message, since the deep input is
            // long.
            EXPECT_EQ(roundTrip(html, schema), html) << in.left(80).toStdString();
        }
    }
}

/*
 * Tests helpers that treat a title's stored HTML as a whole: mapping the five format names,
 * finding the formats active across the entire title, toggling a format on or off for all of it,
 * and reading and applying character marks for copy and paste style. A mark counts as active only
 * when every non-blank run carries it, and a list format only when every block is an item of that
 * kind. Toggling applies an inactive format everywhere and removes an active one everywhere. Empty
 * titles stay empty, and headings come out as plain paragraphs.
 */
#include "richtext/title_formats.h"

#include "richtext/html_reader.h"
#include "richtext_test_util.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(TitleFormats, FormatNamesRoundTrip)
{
    // The five names map to formats and back unchanged; strike is no title format, and a
    // capitalised name is rejected, so matching is case-sensitive.
    const char* names[] = {"bold", "italic", "underline", "bullet", "ordered"};
    for (const char* n : names) {
        const auto f = titleFormatFromName(QString::fromLatin1(n));
        ASSERT_TRUE(f.has_value()) << n;
        EXPECT_EQ(titleFormatName(*f), QString::fromLatin1(n));
    }
    EXPECT_FALSE(titleFormatFromName(u"strike").has_value());
    EXPECT_FALSE(titleFormatFromName(u"Bold").has_value());
}

TEST(TitleFormats, ActiveFormatsCoverTheWholeTitle)
{
    struct Case {
        const char* html;
        QStringList active;
    };
    // Two separate bullet lists still give bullet, since every block is a bullet item; a trailing
    // plain paragraph gives no list format at all.
    const Case cases[] = {
        {"", {}},
        {"<p></p>", {}},
        {"<ul><li><p></p></li></ul>", {}},
        {"<p><strong>Hello</strong> world</p>", {}},
        {"<p><strong>Hello world</strong></p>", {"bold"}},
        // Blank runs between marked words do not count.
        {"<p><strong>a</strong> <strong><em>b</em></strong></p>", {"bold"}},
        {"<p><strong><em><u>a</u></em></strong></p><p><strong><em><u>b</u></em></strong></p>",
         {"bold", "italic", "underline"}},
        // A title of spaces only: every run decides.
        {"<p><u>  </u></p>", {"underline"}},
        {"<ul><li><p>a</p></li></ul><ul><li><p>b</p></li></ul>", {"bullet"}},
        {"<ol><li><p><strong>a</strong></p></li></ol>", {"bold", "ordered"}},
        {"<ul><li><p>a</p></li></ul><p>b</p>", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(activeTitleFormats(QString::fromUtf8(c.html)), c.active) << c.html;
}

TEST(TitleFormats, WholeTitleToggleBothWays)
{
    struct Case {
        const char* html;
        const char* format;
        const char* expected;
    };
    // Pressing the other list kind converts all blocks to it, and an ordered list that is extended
    // keeps its start. Pressing the active kind turns items back into paragraphs, lifting a nested
    // list by only one level.
    const Case cases[] = {
        // Partly bold: Bold makes all of it bold, pressing again removes bold from all of it.
        {"<p><strong>Hello</strong> world</p>", "bold", "<p><strong>Hello world</strong></p>"},
        {"<p><strong>Hello world</strong></p>", "bold", "<p>Hello world</p>"},
        {"<p><em>a</em></p><ul><li><p>b<br>c</p></li></ul>", "italic",
         "<p><em>a</em></p><ul><li><p><em>b<br>c</em></p></li></ul>"},
        {"<p><strong>a</strong> <strong>b</strong></p>", "bold", "<p>a b</p>"},
        {"<p>a</p><p>b</p>", "bullet", "<ul><li><p>a</p></li><li><p>b</p></li></ul>"},
        {"<ul><li><p>a</p></li><li><p>b</p></li></ul>", "bullet", "<p>a</p><p>b</p>"},
        {"<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>", "bullet",
         "<p>a</p><ul><li><p>b</p></li></ul>"},
        {"<ol start=\"3\"><li><p>a</p></li></ol><p>b</p>", "ordered",
         "<ol start=\"3\"><li><p>a</p></li><li><p>b</p></li></ol>"},
        {"<ol start=\"3\"><li><p>a</p></li></ol>", "bullet", "<ul><li><p>a</p></li></ul>"},
        {"<ul><li><p>a</p></li></ul><p>b</p>", "ordered", "<ol><li><p>a</p></li><li><p>b</p></li></ol>"},
        // Empty titles stay empty whatever is pressed.
        {"", "bold", ""},
        {"", "bullet", ""},
        {"<p></p>", "ordered", ""},
        {"<ul><li><p></p></li></ul>", "bullet", ""},
        {"<h1>T</h1>", "nonsense", "<p>T</p>"},
    };
    for (const auto& c : cases) {
        const QString out = toggleTitleFormat(QString::fromUtf8(c.html), QString::fromLatin1(c.format));
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.html << " " << c.format;
        // Each non-empty result must also pass the stored-HTML check, so toggling never yields
        // markup the title schema rejects.
        EXPECT_TRUE(out.isEmpty() || test::isStoredHtml(out, true)) << c.html;
    }
}

TEST(TitleFormats, MarksForCopyAndPasteStyle)
{
    // Only character marks are returned: the ordered list is left out, and a partly bold title
    // yields no bold.
    EXPECT_EQ(titleMarks("<ol><li><p><strong><u>a</u></strong></p></li></ol>"),
              QStringList({"bold", "underline"}));
    EXPECT_EQ(titleMarks("<p><strong>a</strong>b</p>"), QStringList());
    EXPECT_EQ(titleMarks(""), QStringList());

    struct Case {
        const char* html;
        QStringList marks;
        const char* expected;
    };
    // applyTitleMarks makes the title carry the given marks: each wanted mark is applied to all of
    // it and each active, unwanted one is removed, while a mark that is only partly present and
    // unwanted stays as it is.
    const Case cases[] = {
        {"<p><strong>a</strong></p>", {"italic"}, "<p><em>a</em></p>"},
        {"<p><strong>a</strong>b</p>", {"bold"}, "<p><strong>ab</strong></p>"},
        // Bold is inactive on a partly bold title and not wanted: left alone.
        {"<p><strong>a</strong>b</p>", {}, "<p><strong>a</strong>b</p>"},
        {"<ul><li><p>a</p></li></ul>",
         {"bold", "italic", "underline"},
         "<ul><li><p><strong><em><u>a</u></em></strong></p></li></ul>"},
        {"", {"bold"}, ""},
        {"<p></p>", {"bold"}, ""},
        {"<h2>x</h2>", {}, "<p>x</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyTitleMarks(QString::fromUtf8(c.html), c.marks), QString::fromUtf8(c.expected))
            << c.html;
}

TEST(TitleFormats, CaretMarksOnlyWithoutText)
{
    // With no text, the caret marks passed as the second argument decide the character formats;
    // once there is text, the text decides, so the bold caret mark is ignored and only the list
    // format remains.
    const RichTextDocument empty = readHtml("<p></p>", RichTextSchema::Title);
    EXPECT_EQ(activeTitleFormats(empty, mark::Bold | mark::Underline),
              (std::vector<TitleFormat>{TitleFormat::Bold, TitleFormat::Underline}));
    const RichTextDocument text = readHtml("<ul><li><p>a</p></li></ul>", RichTextSchema::Title);
    EXPECT_EQ(activeTitleFormats(text, mark::Bold), (std::vector<TitleFormat>{TitleFormat::Bullet}));
}

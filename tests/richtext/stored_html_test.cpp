/*
 * Tests the conversions around the stored HTML form of notes and titles. normalizeNoteHtml and
 * normalizeTitleHtml turn arbitrary markup into the schema, and plainTextToNoteHtml and
 * noteHtmlToPlainText convert to and from plain text. readHtml takes a shortcut for input that is
 * already in stored form. expectNormalized checks every table case four ways: the exact expected
 * output, acceptance by isStoredHtml, acceptance by readStoredForm, and no change when normalised
 * a second time.
 */
#include "richtext/stored_html.h"

#include "richtext/html_reader.h"
#include "richtext/stored_form_reader.h"
#include "richtext/stored_html_writer.h"
#include "richtext_test_util.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

// The function pointer lets the same checks serve notes and titles. title picks both the allowed
// tag set and the schema given to readStoredForm.
void expectNormalized(const Case& c, QString (*normalize)(const QString&), bool title)
{
    const QString in = QString::fromUtf8(c.input);
    const QString out = normalize(in);
    EXPECT_EQ(out, QString::fromUtf8(c.expected)) << "input: " << c.input;
    EXPECT_TRUE(out.isEmpty() || test::isStoredHtml(out, title)) << "input: " << c.input;
    EXPECT_TRUE(readStoredForm(out, title ? RichTextSchema::Title : RichTextSchema::Note))
        << "input: " << c.input;
    // The stored form reads back as itself: restore may normalise any number of times.
    EXPECT_EQ(normalize(out), out) << "input: " << c.input;
}

} // namespace

// Content without text normalises to an empty string: a lone empty paragraph, whitespace,
// comments, non-schema elements and scripts. Two empty paragraphs, or a paragraph holding a space
// or a br, are kept as given.
TEST(NormalizeNoteHtml, EmptyContent)
{
    const Case cases[] = {
        {"", ""},
        {"<p></p>", ""},
        {"<p></p><p></p>", "<p></p><p></p>"},
        {"   \n  ", ""},
        {"<div></div><!-- nothing -->", ""},
        {"<script>alert(1)</script>", ""},
        {"<p> </p>", "<p> </p>"},
        {"<p><br></p>", "<p><br></p>"},
    };
    for (const auto& c : cases)
        expectNormalized(c, normalizeNoteHtml, false);
}

// Headings below h2 become paragraphs, and list items and blockquotes always wrap their text in p.
// An ol keeps start only when it is a non-default integer that fits, where " -2x" reads as -2 and
// 99999999999 is dropped. It keeps type only when it is a, A, i or I. Empty lists vanish and stray
// li are wrapped in ul. A list placed directly inside a list joins the previous item, and an item
// that begins with a block gets an empty leading p.
TEST(NormalizeNoteHtml, SchemaBlocks)
{
    const Case cases[] = {
        {"<h1>A</h1><h2>B</h2><p>c</p>", "<h1>A</h1><h2>B</h2><p>c</p>"},
        {"<h3>Deep</h3><h6>Deeper</h6>", "<p>Deep</p><p>Deeper</p>"},
        {"<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>",
         "<ul><li><p>a</p></li><li><p>b</p><ul><li><p>c</p></li></ul></li></ul>"},
        {"<ol start=\"3\" type=\"a\"><li>x</li></ol>", "<ol start=\"3\" type=\"a\"><li><p>x</p></li></ol>"},
        {"<ol start=\"1\" type=\"1\"><li>x</li></ol>", "<ol><li><p>x</p></li></ol>"},
        {"<ol start=\" -2x\" type=\"disc\"><li>x</li></ol>", "<ol start=\"-2\"><li><p>x</p></li></ol>"},
        {"<ol start=\"abc\"><li>x</li></ol>", "<ol><li><p>x</p></li></ol>"},
        {"<ol start=\"99999999999\"><li>x</li></ol>", "<ol><li><p>x</p></li></ol>"},
        {"<blockquote>q</blockquote>", "<blockquote><p>q</p></blockquote>"},
        {"<blockquote><h1>t</h1><ul><li>i</li></ul></blockquote>",
         "<blockquote><h1>t</h1><ul><li><p>i</p></li></ul></blockquote>"},
        {"<blockquote></blockquote>", "<blockquote><p></p></blockquote>"},
        {"<p>a<br>b</p>", "<p>a<br>b</p>"},
        {"<ul></ul><p>x</p>", "<p>x</p>"},
        {"<li>a</li><li>b</li>", "<ul><li><p>a</p></li><li><p>b</p></li></ul>"},
        {"<ul><li>a</li><ul><li>b</li></ul></ul>", "<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>"},
        {"<ul><li><ul><li>x</li></ul></li></ul>", "<ul><li><p></p><ul><li><p>x</p></li></ul></li></ul>"},
        {"<ul><li><h1>x</h1><p>y</p></li></ul>", "<ul><li><p>x</p><p>y</p></li></ul>"},
        {"<ul>loose<li>a</li></ul>", "<ul><li><p>loose</p></li><li><p>a</p></li></ul>"},
        {"<ul><li><blockquote>q</blockquote></li></ul>",
         "<ul><li><p></p><blockquote><p>q</p></blockquote></li></ul>"},
        {"<ul><li></li></ul>", "<ul><li><p></p></li></ul>"},
    };
    for (const auto& c : cases)
        expectNormalized(c, normalizeNoteHtml, false);
}

// b, i, strike and del map to strong, em and s, strong always wraps em, and neighbouring runs with
// equal marks merge. Font-weight bold, bolder or 500 to 999 means bold, while 499, 1000 and
// lighter do not. Oblique is not italic, and text-decoration sets u and s. A normal weight or
// style on b or i cancels the mark, and links, code, mark and sup keep only their text.
TEST(NormalizeNoteHtml, MarksAndTheirEquivalents)
{
    const Case cases[] = {
        {"<b>x</b>", "<p><strong>x</strong></p>"},
        {"<p><b>a</b><i>b</i><u>c</u><s>d</s><del>e</del><strike>f</strike></p>",
         "<p><strong>a</strong><em>b</em><u>c</u><s>def</s></p>"},
        {"<p><em><strong>a</strong></em></p>", "<p><strong><em>a</em></strong></p>"},
        {"<p><strong>a<em>b</em>c</strong></p>", "<p><strong>a<em>b</em>c</strong></p>"},
        {"<p><em>a</em><strong><em>b</em></strong></p>", "<p><em>a</em><strong><em>b</em></strong></p>"},
        {"<p><span style=\"font-weight: bold\">a</span><span style=\"font-weight:500\">b</span>"
         "<span style=\"font-weight:999\">c</span><span style=\"FONT-WEIGHT: Bolder "
         "!important\">d</span></p>",
         "<p><strong>abcd</strong></p>"},
        {"<p><span style=\"font-weight:499\">a</span><span style=\"font-weight:1000\">b</span>"
         "<span style=\"font-weight:lighter\">c</span></p>",
         "<p>abc</p>"},
        {"<p><span style=\"font-style: italic\">a</span><span style=\"font-style: oblique\">b</span></p>",
         "<p><em>a</em>b</p>"},
        {"<p><span style=\"text-decoration: underline line-through\">a</span>"
         "<span style=\"text-decoration-line: underline\">b</span></p>",
         "<p><u><s>a</s>b</u></p>"},
        {"<p><b style=\"font-weight: normal\">a</b><i style=\"font-style:normal\">b</i></p>", "<p>ab</p>"},
        {"<b style=\"font-weight:normal\"><i>a</i></b>", "<p><em>a</em></p>"},
        {"<p style=\"font-weight:700\">a<br>b</p>", "<p><strong>a<br>b</strong></p>"},
        {"<p><strong>a</strong><br><strong>b</strong></p>",
         "<p><strong>a</strong><br><strong>b</strong></p>"},
        {"<p><a href=\"https://example.com\">link</a> <code>x</code> <mark>y</mark> <sup>2</sup></p>",
         "<p>link x y 2</p>"},
        {"<p><span style=\"color:red; font-weight\">a</span><span style=\";;:;\">b</span></p>", "<p>ab</p>"},
    };
    for (const auto& c : cases)
        expectNormalized(c, normalizeNoteHtml, false);
}

// Spaces inside a paragraph stay as written, but the newlines and indentation of pretty-printed
// markup collapse and are trimmed at block edges. &amp;, &lt;, &gt; and &nbsp; stay escaped, while
// &quot;, &copy; and numeric references become characters. Newlines in pre and the Unicode line
// and paragraph separators become br. Table cells and text outside blocks become paragraphs, and
// hr is dropped.
TEST(NormalizeNoteHtml, TextAndWhiteSpace)
{
    const Case cases[] = {
        {"<p>a  b\tc</p>", "<p>a  b\tc</p>"},
        {"<p>  lead</p>", "<p>  lead</p>"},
        {"<div>\n  <p>\n    Hello\n    world\n  </p>\n</div>", "<p>Hello world</p>"},
        {"<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>", "<ul><li><p>a</p></li><li><p>b</p></li></ul>"},
        {"<p>a\n<br>\nb</p>", "<p>a<br>b</p>"},
        {"<p>&amp;&lt;&gt;&nbsp;&quot;&copy;&#x1F600;</p>", "<p>&amp;&lt;&gt;&nbsp;\"©😀</p>"},
        {"hello <b>world</b><p>x</p>tail", "<p>hello <strong>world</strong></p><p>x</p><p>tail</p>"},
        {"a<br>b", "<p>a<br>b</p>"},
        {"<pre>a\n  b</pre>", "<p>a<br>  b</p>"},
        {"<table><tr><td>a</td><td>b</td></tr></table>", "<p>a</p><p>b</p>"},
        {"<p>a</p><hr><p>b</p>", "<p>a</p><p>b</p>"},
        {"<h1>a<div>b</div>c</h1>", "<h1>a</h1><p>b</p><p>c</p>"},
        {"<p>a<!-- x -->b</p>", "<p>ab</p>"},
        {"<p>1 < 2 > 0</p>", "<p>1 &lt; 2 &gt; 0</p>"},
        {"<p>a\u2028b\u2029c</p>", "<p>a<br>b<br>c</p>"},
        {"<pre>a\u2028b</pre>", "<p>a<br>b</p>"},
    };
    for (const auto& c : cases)
        expectNormalized(c, normalizeNoteHtml, false);
}

// Only schema elements and the two ol attributes survive. A quote inside an attribute value cannot
// add attributes, so start keeps its leading 2 and the broken type is dropped. Unclosed marks are
// closed at the end and stray end tags are ignored. plaintext swallows the rest of the input, and
// the short comments <!--> and <!---> end at once.
TEST(NormalizeNoteHtml, HostileMarkupKeepsOnlyTheSchema)
{
    const Case cases[] = {
        {"<p onclick=\"x()\" class=\"c\" style=\"color:red\">t</p>", "<p>t</p>"},
        {"<script>alert(1)</script><style>p{}</style><p>t</p>", "<p>t</p>"},
        {"<p>a<script>document.write('<b>x</b>')</script>b</p>", "<p>ab</p>"},
        {"<img src=x onerror=alert(1)><iframe src=\"javascript:x\"></iframe><p>t</p>", "<p>t</p>"},
        {"<svg><script>alert(1)</script><text>s</text></svg><p>t</p>", "<p>t</p>"},
        {"<ol start='2\" onmouseover=\"x'><li>a</li></ol>", "<ol start=\"2\"><li><p>a</p></li></ol>"},
        {"<ol type='a\" x=\"'><li>a</li></ol>", "<ol><li><p>a</p></li></ol>"},
        {"<p><b>unclosed <i>marks", "<p><strong>unclosed <em>marks</em></strong></p>"},
        {"<p>a</b></i></ul></li></blockquote>b", "<p>ab</p>"},
        {"<!DOCTYPE html><html><head><title>T</title></head><body><p>t</p></body></html>", "<p>t</p>"},
        {"<p>x</p><plaintext><p>y</p>", "<p>x</p>"},
        {"<p>a<!-->b<!--->c</p>", "<p>abc</p>"},
        {"<p>a</br>b</p>", "<p>a<br>b</p>"},
        // Control characters and noncharacters are replaced as the HTML parser does.
        {"<p>a\u0001b\xef\xbf\xbe</p>", "<p>a\ufffdb\ufffd</p>"},
        {"<table>a\u0001\u0085\xf4\x8f\xbf\xbf<b>x</b></table>",
         "<p>a\ufffd\ufffd\ufffd<strong>x</strong></p>"},
    };
    for (const auto& c : cases)
        expectNormalized(c, normalizeNoteHtml, false);
}

TEST(NormalizeNoteHtml, InvalidUtf8AndNulBecomeValidText)
{
    // The bytes 0xFF and 0xFE are not valid UTF-8 and a NUL follows them. Whatever fromUtf8 makes
    // of these, the result must be stable stored form without NUL.
    const QString in = QString::fromUtf8(QByteArray("<p>a\xff\xfe", 7) + QByteArray(1, '\0') + "b</p>");
    const QString out = normalizeNoteHtml(in);
    EXPECT_TRUE(test::isStoredHtml(out, false)) << out.toStdString();
    EXPECT_FALSE(out.contains(QChar(0)));
    EXPECT_TRUE(out.startsWith("<p>a")) << out.toStdString();
    EXPECT_EQ(normalizeNoteHtml(out), out);
}

// Titles use the narrower schema: headings and blockquotes flatten to paragraphs, and every strike
// form loses its mark but keeps its text. Lists keep their start, and bold, italic and underline
// stay.
TEST(NormalizeTitleHtml, TitleSchema)
{
    const Case cases[] = {
        {"", ""},
        {"<p></p>", ""},
        {"<h1>T</h1>", "<p>T</p>"},
        {"<h2>a</h2><h4>b</h4>", "<p>a</p><p>b</p>"},
        {"<p><s>x</s><del>y</del><strike>z</strike><span style=\"text-decoration:line-through\">w</span></p>",
         "<p>xyzw</p>"},
        {"<p><s><strong>x</strong></s></p>", "<p><strong>x</strong></p>"},
        {"<blockquote><p>q</p><blockquote>r</blockquote></blockquote>", "<p>q</p><p>r</p>"},
        {"<ul><li>a</li></ul><ol start=\"4\"><li>b</li></ol>",
         "<ul><li><p>a</p></li></ul><ol start=\"4\"><li><p>b</p></li></ol>"},
        {"<p><strong>B</strong> <em>i</em> <u>u</u></p>", "<p><strong>B</strong> <em>i</em> <u>u</u></p>"},
        {"<ul><li><h1>x</h1></li></ul>", "<ul><li><p>x</p></li></ul>"},
    };
    for (const auto& c : cases)
        expectNormalized(c, normalizeTitleHtml, true);
}

// Deeply nested or amplifying markup must come back bounded, valid and with its text.
TEST(NormalizeNoteHtml, PathologicalNestingStaysBoundedAndKeepsText)
{
    struct Pattern {
        const char* open;
        const char* close;
        const char* prefix = "";
    };
    const Pattern patterns[] = {
        {"<div>", "</div>"},
        {"<ul><li>", "</li></ul>"},
        {"<ol><li>x", ""},
        {"<blockquote>", "</blockquote>"},
        {"<b>", "</b>"},
        {"<span>", ""},
        {"<b><div></b>", ""},
        {"<table><tr><td>", ""},
        {"<p><b id=1><i id=2><u id=3>", "</p>"},
        {"<li><ul>", ""},
        {"<ul><li>", "", "<blockquote><li>"},
        {"<li><div><li>", ""},
        {"<div></p>", ""},
        {"<a>", ""},
    };
    const int depth = 50000;
    for (const auto& p : patterns) {
        QString html = QLatin1StringView(p.prefix);
        for (int i = 0; i < depth; ++i)
            html += QLatin1StringView(p.open);
        html += QLatin1StringView("END");
        for (int i = 0; i < depth; ++i)
            html += QLatin1StringView(p.close);
        for (bool title : {false, true}) {
            const QString out = title ? normalizeTitleHtml(html) : normalizeNoteHtml(html);
            EXPECT_TRUE(test::isStoredHtml(out, title)) << p.open;
            // Exactly stored form: this includes the bound on nesting.
            EXPECT_TRUE(readStoredForm(out, title ? RichTextSchema::Title : RichTextSchema::Note)) << p.open;
            EXPECT_TRUE(out.contains("END")) << p.open;
            EXPECT_LT(out.size(), html.size() * 4) << p.open;
            EXPECT_EQ(title ? normalizeTitleHtml(out) : normalizeNoteHtml(out), out) << p.open;
        }
    }
}

TEST(NormalizeNoteHtml, RepeatedFormattingIsNotAmplified)
{
    // Formatting elements left open inside a closed paragraph used to be re-created in every
    // later paragraph by HTML5 parsing: k such elements and m paragraphs give k * m elements.
    QString html = "<p>";
    // Five thousand unclosed bold tags followed by 5000 paragraphs could give 25 million elements.
    // The output must keep every x and stay under 200000 characters.
    for (int i = 0; i < 5000; ++i)
        html += QString("<b id=%1>").arg(i);
    html += "</p>";
    for (int i = 0; i < 5000; ++i)
        html += "<p>x</p>";
    const QString out = normalizeNoteHtml(html);
    EXPECT_TRUE(test::isStoredHtml(out, false));
    EXPECT_EQ(out.count("x"), 5000);
    EXPECT_LT(out.size(), 200000);
}

// Each line becomes a trimmed, escaped paragraph, and quotes are left as they are. A blank line
// between texts gives an empty paragraph, but blank lines at the ends are dropped. CRLF counts as
// one break, and a no-break space is written as &nbsp;.
TEST(PlainTextToNoteHtml, LinesBecomeParagraphs)
{
    const Case cases[] = {
        {"  a<b\n\nc ", "<p>a&lt;b</p><p></p><p>c</p>"},
        {"a\n  b  \n\n\n", "<p>a</p><p>b</p>"},
        {"", ""},
        {" \n \t ", ""},
        {"x & \"y\" > z", "<p>x &amp; \"y\" &gt; z</p>"},
        {"a\u00a0b", "<p>a&nbsp;b</p>"},
        {"a\r\nb", "<p>a</p><p>b</p>"},
        {"one", "<p>one</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainTextToNoteHtml(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// Control characters, NUL, a noncharacter, a lone surrogate and a bare CR must still give html
// that starts with a paragraph and that normalising leaves unchanged.
TEST(PlainTextToNoteHtml, ControlCharactersStillGiveStoredForm)
{
    const QString texts[] = {
        QStringLiteral("a\x15"
                       "b"),
        QString::fromUtf16(u"a\u0000b", 3),
        QStringLiteral("x\x0cy"),
        QStringLiteral("a\x7f"
                       "b"),
        QString::fromUtf16(u"a\uFFFEb"),
        QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
        QStringLiteral("a\rb"),
    };
    for (const QString& text : texts) {
        const QString html = plainTextToNoteHtml(text);
        EXPECT_EQ(normalizeNoteHtml(html), html) << text.toStdString();
        EXPECT_TRUE(html.startsWith(QLatin1String("<p>"))) << html.toStdString();
    }
}

// Lists get markers: a bullet for ul and numbers counting from start for ol. Nested items and an
// item's later paragraphs are indented two spaces, and an item that starts with a list puts both
// markers on one line. One empty paragraph gives a blank line but two collapse to one break, br
// breaks the line, and paragraph text is trimmed.
TEST(NoteHtmlToPlainText, WalkMarkersAndLines)
{
    const Case cases[] = {
        {"", ""},
        {"<ul><li><p>a</p><ol><li><p>b</p></li></ol></li></ul>", "\u2022 a\n  1. b"},
        {"<p>a</p><p></p><p>b</p>", "a\n\nb"},
        {"<p>a</p><p></p><p></p><p>b</p>", "a\nb"},
        {"<p>a<br>b</p>", "a\nb"},
        {"<p>a<br><br>b</p>", "a\n\nb"},
        {"<p>  spaced  </p>", "spaced"},
        {"<h1>T</h1><blockquote><p>q</p></blockquote><h2>s</h2>", "T\nq\ns"},
        {"<ol><li><p>x</p></li><li><p>y</p></li></ol>", "1. x\n2. y"},
        {"<ol start=\"3\"><li><p>x</p></li><li><p>y</p></li></ol>", "3. x\n4. y"},
        {"<ul><li><p></p></li><li></li></ul>", "\u2022 \n\u2022"},
        {"<ul><li><p>a</p><p>more</p></li></ul>", "\u2022 a\n  more"},
        {"<p>a<strong>b</strong><em>c</em></p><div>d</div>", "abc\nd"},
        {"<p>x<script>alert(1)</script></p>", "x"},
        {"<ul><li><ul><li>deep</li></ul></li></ul>", "\u2022 \u2022 deep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noteHtmlToPlainText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// Stored form is read without the HTML5 parser; both roads must agree on it, and the short
// road must turn away everything that is not exactly what the writer gives.
TEST(ReadHtml, StoredFormShortcutAgreesWithTheParser)
{
    struct Case {
        const char* html;
        bool stored;
    };
    // The stored flag says whether writeStoredHtml reproduces the input exactly. Marks out of
    // order, unmerged runs, a default or zero-padded start, newlines between or inside blocks, an
    // entity the writer never emits, or an item without p each make the input fall short of stored
    // form.
    const Case cases[] = {
        {"<p>a</p>", true},
        {"<h1>T</h1><ol start=\"-3\" type=\"I\"><li><p>x<br></p><ul><li><p></p></li></ul></li></ol>", true},
        {"<blockquote><p><strong>b<em>i</em></strong><s> \t&amp;&lt;&gt;&nbsp;\"'</s></p></blockquote>",
         true},
        {"<p>\xf0\x9f\x98\x80 caf\xc3\xa9</p>", true},
        {"<p><em><strong>a</strong></em></p>", false},          // marks out of order
        {"<p><strong>a</strong><strong>b</strong></p>", false}, // runs not merged
        {"<ol start=\"1\"><li><p>a</p></li></ol>", false},
        {"<ol start=\"007\"><li><p>a</p></li></ol>", false},
        {"<p>a</p>\n<p>b</p>", false},
        {"<p>a\nb</p>", false},
        {"<p>a&quot;</p>", false},
        {"<p>a\u2028b</p>", false},
        {"<p>\x01</p>", false},
        {"<ul><li>a</li></ul>", false},
        {"<p><b>a</b></p>", false},
        {"<p>a", false},
    };
    for (const auto& c : cases) {
        const QString html = QString::fromUtf8(c.html);
        for (auto schema : {RichTextSchema::Note}) {
            const RichTextDocument parsed = parseHtml(html, schema);
            EXPECT_EQ(readHtml(html, schema), parsed) << c.html;
            EXPECT_EQ(writeStoredHtml(parsed) == html, c.stored) << c.html;
        }
    }
    // Titles have no headings, blockquotes or strike: such HTML is not title stored form.
    for (const char* html : {"<h1>T</h1>", "<blockquote><p>q</p></blockquote>", "<p><s>x</s></p>"}) {
        const QString h = QString::fromUtf8(html);
        EXPECT_EQ(readHtml(h, RichTextSchema::Title), parseHtml(h, RichTextSchema::Title)) << html;
        // The title schema removes each of these elements, so normalising must change the text.
        EXPECT_NE(normalizeTitleHtml(h), h) << html;
    }
}

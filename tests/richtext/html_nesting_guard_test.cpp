/*
 * Tests guardHtmlNesting, which turns arbitrary HTML bytes into balanced markup. The cases show
 * that attributes are dropped except style and the start and type of ol. Comments, doctypes and
 * processing instructions vanish, and script, style, textarea, svg and math lose their contents.
 * Misnested tags are closed in order, and a stray less-than is escaped.
 */
#include "richtext/html_nesting_guard.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(HtmlNestingGuard, RewritesIntoBalancedMarkupWithoutComments)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<p class=x STYLE='a:\"b\"' onclick=y>t</p>", "<p style=\"a:&quot;b&quot;\">t</p>"},
        {"<ol start=3 type=a reversed><li>x", "<ol start=\"3\" type=\"a\"><li>x"},
        {"<a title=\"x>y\">t</a>", "<a>t</a>"},
        {"a<!-- <p> -->b<!-->c<!--->d<!-- x --!>e", "abcde"},
        {"a<!DOCTYPE html><?xml x?>b</ >c</>d", "abcd"},
        {"<script>if (a</b) x = '</script>';</script>t", "';t"},
        {"<style>p{}</style><textarea><p>not markup</p></textarea>t", "t"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"<p>a<div>b</div>", "<p>a</p><div>b</div>"},
        {"<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
        {"<h1>a<h2>b", "<h1>a</h1><h2>b"},
        {"a</br>b<br/>c", "a<br>b<br>c"},
        {"1 < 2 <3", "1 &lt; 2 &lt;3"},
        {"<p>cut off <b", "<p>cut off "},
        {"<svg><p>inside</p></svg>t<math>m", "t"},
        {"<P><B>x</B></P>", "<p><b>x</b></p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guardHtmlNesting(QByteArray(c.in)), QByteArray(c.out)) << c.in;
}

TEST(HtmlNestingGuard, BoundsOpenElementsAndFormatting)
{
    // A thousand nested divs must come back capped at kMaxOpenElements opening and closing tags,
    // still holding the innermost text.
    QByteArray deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<div>";
    deep += "x";
    for (int i = 0; i < 1000; ++i)
        deep += "</div>";
    const QByteArray out = guardHtmlNesting(deep);
    EXPECT_EQ(out.count("<div>"), kMaxOpenElements);
    EXPECT_EQ(out.count("</div>"), kMaxOpenElements);
    EXPECT_TRUE(out.contains("x"));

    // A hundred unclosed bold tags are capped at kMaxOpenFormatting and must not swallow the div
    // that follows.
    QByteArray bold;
    for (int i = 0; i < 100; ++i)
        bold += "<b>";
    bold += "<div>y</div>";
    const QByteArray boldOut = guardHtmlNesting(bold);
    EXPECT_EQ(boldOut.count("<b>"), kMaxOpenFormatting);
    EXPECT_TRUE(boldOut.contains("<div>y</div>"));
}

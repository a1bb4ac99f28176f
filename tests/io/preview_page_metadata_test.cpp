/*
 * Checks parsePageMetadata and its helpers on small HTML documents: which tag wins for each field,
 * how long values are cut, which markup hides tags, and how image and icon addresses resolve.
 * parse wraps a head and a body fragment in a minimal document and parses it against one fixed
 * article address, which is the base for relative links unless a base element says otherwise. The
 * attribute reader, the entity decoder and cleanText are also tested on their own.
 */
#include "common/test_util.h"
#include "io/preview/page_metadata.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QUrl page("https://news.example/articles/today.html");

PageMetadata parse(const QString& head, const QString& body = {})
{
    return parsePageMetadata(QStringLiteral("<!doctype html><html><head>") + head + "</head><body>" + body +
                                 "</body></html>",
                             page);
}

} // namespace

TEST(PageMetadata, TitlePicksOpenGraphThenTwitterThenTheTitleElement)
{
    struct Case {
        const char* head;
        std::optional<QString> title;
    } cases[] = {
        {R"(<meta property="og:title" content="Open"><meta name="twitter:title" content="Bird"><title>Element</title>)",
         "Open"},
        {R"(<meta property="og:title" content="  "><meta name="twitter:title" content="Bird"><title>Element</title>)",
         "Bird"},
        // A blank og:title is remembered (first wins) and skipped by the pick.
        {R"(<meta property="og:title" content=" "><meta property="og:title" content="Later"><title>Element</title>)",
         "Element"},
        {R"(<title>  Fish &amp;
              Chips  </title><title>Second</title>)",
         "Fish & Chips"},
        {R"(<meta property="og:title">)", std::nullopt}, // no content attribute, no title element
        {R"(<title></title>)", std::nullopt},
    };
    // A blank og:title does not block twitter:title; inside a title element, entities are decoded,
    // whitespace runs collapse to one space and are trimmed, and only the first title element
    // counts.
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.head)).title, c.title) << c.head;

    // 250 characters are cut to 200: 199 kept plus the ellipsis.
    const auto long250 = parse("<title>" + QString(249, 'a') + "b</title>").title;
    ASSERT_TRUE(long250);
    EXPECT_EQ(long250->size(), 200);
    EXPECT_EQ(*long250, QString(199, 'a') + "…");
    // Trailing white space at the cut goes before the ellipsis.
    const auto spaced = parse("<title>" + QString(198, 'a') + "  b" + QString(10, 'c') + "</title>").title;
    // Collapsing makes 198 a, one space, b and 10 c, 210 characters; the first 199 end in that
    // space, which is dropped, so 198 a come before the ellipsis, 199 characters in all.
    EXPECT_EQ(*spaced, QString(198, 'a') + "…");
}

TEST(PageMetadata, DescriptionSiteNameAndKind)
{
    // twitter:description beats description, the empty og:description is skipped, og:site_name
    // beats application-name with its hex entity decoded, and attribute names and values match
    // regardless of case, so video.other gives video.
    const auto m = parse(R"(
        <meta name="description" content="plain">
        <meta name="twitter:description" content="bird">
        <meta property="og:description" content="">
        <meta name="application-name" content="App">
        <meta property="og:site_name" content="Site &#x26; Co">
        <META PROPERTY="OG:TYPE" CONTENT="video.other">)");
    EXPECT_EQ(m.description, "bird");
    EXPECT_EQ(m.siteName, "Site & Co");
    EXPECT_EQ(m.kind, "video");
    EXPECT_EQ(m.url, page.toString());
    // Descriptions are capped at 600 characters, here from 700.
    EXPECT_EQ(
        parse(QString("<meta name=description content=\"%1\">").arg(QString(700, 'd'))).description->size(),
        600);

    struct Case {
        const char* head;
        const char* kind;
    } kinds[] = {
        {R"(<meta property="og:type" content="article">)", "page"},
        {R"(<meta property="og:video:url" content="">)", "video"},
        {R"(<meta name="twitter:card" content="PLAYER">)", "video"},
        {R"(<meta name="twitter:card" content="summary">)", "page"},
        {R"(<meta itemprop="og:video" content="x">)", "video"},
    };
    // Any og:video key makes a video even with empty content, twitter:card player matches in any
    // case, and itemprop is read like property; og:type article stays a page.
    for (const auto& c : kinds)
        EXPECT_EQ(parse(QString::fromUtf8(c.head)).kind, c.kind) << c.head;
}

TEST(PageMetadata, ScriptsStylesAndCommentsHideTheirTags)
{
    // Script, style and comment contents are skipped, but a tag whose name only starts with
    // "script" is ordinary markup, so its meta counts.
    const auto m = parse(R"(<script>var t = '<meta property="og:title" content="From script">';</script>
        <STYLE type="text/css">/* <title>Styled</title> */</STYLE>
        <!-- <meta property="og:description" content="commented"> -->
        <scripted-element><meta property="og:description" content="real"></scripted-element>
        <title>Real</title>)");
    EXPECT_EQ(m.title, "Real");
    EXPECT_EQ(m.description, "real");
}

TEST(PageMetadata, ImageResolvesAgainstTheBaseAndKeepsOnlyWebAddresses)
{
    struct Case {
        const char* head;
        std::optional<QString> image;
    } cases[] = {
        {R"(<meta property="og:image" content="/img/a.png">)", "https://news.example/img/a.png"},
        {R"(<meta property="og:image" content="b.png">)", "https://news.example/articles/b.png"},
        {R"(<base href="https://cdn.example/static/"><meta property="og:image" content="c.png">)",
         "https://cdn.example/static/c.png"},
        {R"(<base href="/other/"><meta property="og:image" content="d.png">)",
         "https://news.example/other/d.png"},
        {R"(<base href=""><meta property="og:image" content="e.png">)",
         "https://news.example/articles/e.png"},
        {R"(<meta property="og:image" content="//img.example/f.jpg">)", "https://img.example/f.jpg"},
        {R"(<meta property="og:image" content="  https://img.example/g.jpg  ">)",
         "https://img.example/g.jpg"},
        {R"x(<meta property="og:image" content="javascript:alert(1)">)x", std::nullopt},
        {R"(<meta property="og:image" content="data:image/png;base64,AAAA">)", std::nullopt},
        {R"(<meta property="og:image" content="https://a.example/1.png"><meta property="og:image:secure_url" content="https://a.example/2.png">)",
         "https://a.example/2.png"},
        {R"(<meta name="twitter:image:src" content="https://a.example/3.png">)", "https://a.example/3.png"},
        {R"(<meta property="og:image" content="/my picture.png">)", "https://news.example/my%20picture.png"},
    };
    // Relative images resolve against the page or a base element, which itself resolves against
    // the page; an empty base is ignored, protocol-relative takes https, whitespace is trimmed,
    // javascript: and data: give none, secure_url beats og:image, and a space is percent-encoded.
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.head)).image, c.image) << c.head;
}

TEST(PageMetadata, FaviconRanking)
{
    struct Case {
        const char* head;
        const char* favicon;
    } cases[] = {
        {R"(<link rel="icon" href="/32.png" sizes="32x32">
            <link rel="apple-touch-icon" href="/180.png" sizes="180x180">
            <link rel="icon" href="/192.png" sizes="192x192">)",
         "https://news.example/192.png"},
        // Both cap at 128: the plain icon beats the apple one.
        {R"(<link rel="apple-touch-icon" href="/180.png" sizes="180x180">
            <link rel="icon" href="/128.png" sizes="128X128">)",
         "https://news.example/128.png"},
        {R"(<link rel="mask-icon" href="/mask.svg" sizes="512x512"><link rel="shortcut icon" href="/fav.ico">)",
         "https://news.example/fav.ico"},
        {R"(<link rel="icon" href="/any.svg" sizes="any"><link rel="icon" href="/first.png">)",
         "https://news.example/any.svg"},
        {R"(<link rel="iconic" href="/no.png"><link rel="stylesheet" href="/s.css">)",
         "https://news.example/favicon.ico"},
        {R"(<base href="https://static.example/"><link rel="icon" href="i.png">)",
         "https://static.example/i.png"},
        {R"x(<link rel="icon" href="javascript:void(0)" sizes="64x64"><link rel="icon" href="/ok.png">)x",
         "https://news.example/favicon.ico"},
        {"", "https://news.example/favicon.ico"},
    };
    // The largest declared size wins; sizes are capped at 128, with a tie going to the plain icon,
    // and an upper-case X is read; mask-icon is ignored while "shortcut icon" counts, sizes="any"
    // beats an unsized icon, "iconic" is no match, and the fallback is /favicon.ico on the page's
    // host.
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.head)).favicon, QString::fromUtf8(c.favicon)) << c.head;
}

TEST(PageMetadata, AttributeReader)
{
    // NAME and name are the same attribute and the later value replaces the earlier one; unquoted
    // values are entity-decoded, data-x and flag get empty values with the slash ending flag,
    // spaces around '=' are allowed, and b= is empty.
    const TagAttributes attributes = readTagAttributes(
        uR"(<meta NAME="first" name='second' content=plain&amp;simple data-x flag/ a = "spaced" b=>)");
    const TagAttributes expected = {{"name", "second"}, {"content", "plain&simple"},
                                    {"data-x", ""},     {"flag", ""},
                                    {"a", "spaced"},    {"b", ""}};
    EXPECT_EQ(attributes, expected);

    // A '>' inside a quoted value does not end the tag.
    EXPECT_EQ(parse(R"(<meta content="a > b" name="description">)").description, "a > b");
}

TEST(PageMetadata, Entities)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;&LT;&Gt;&quot;&apos;", "&<>\"'"},
        {"a&nbsp;b", "a b"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#x1F600;", "\U0001F600"},
        {"&#x110000; &#99999999999999;", "&#x110000; &#99999999999999;"},
        {"&copy; &amp &#; &#x; & ;", "&copy; &amp &#; &#x; & ;"},
        {"&amp;lt;", "&lt;"},
    };
    // Named entities match in any case and hex takes x or X; numbers past the Unicode range or
    // overflowing, unknown names and missing semicolons stay as written, and decoding is one pass,
    // so &amp;lt; becomes &lt;.
    for (const auto& c : cases)
        EXPECT_EQ(decodeEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PageMetadata, Clean)
{
    EXPECT_EQ(cleanText(std::nullopt, 10), std::nullopt);
    EXPECT_EQ(cleanText(QString(" \t\n "), 10), std::nullopt);
    EXPECT_EQ(cleanText(QString("  a \n\t b  "), 10), "a b");
    EXPECT_EQ(cleanText(QString("abcdefghij"), 10), "abcdefghij");
    // The ellipsis counts toward the limit: 11 characters become 9 plus the ellipsis, 10 in all.
    EXPECT_EQ(cleanText(QString("abcdefghijk"), 10), "abcdefghi…");
}

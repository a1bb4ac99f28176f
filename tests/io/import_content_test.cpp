#include "io/import/dump_content.h"

#include "common/test_util.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

rapidjson::Document parse(const char* json)
{
    rapidjson::Document d;
    d.Parse(json);
    EXPECT_FALSE(d.HasParseError()) << json;
    return d;
}

QString noteHtml(const char* json)
{
    const auto d = parse(json);
    return richTextNoteHtml(&d);
}

} // namespace

TEST(ImportContent, BlockListStylePiecesNestInListedOrder)
{
    EXPECT_EQ(noteHtml(R"({"blocks":[{"text":"abcdefghij","inlineStyleRanges":[
                  {"style":"BOLD","offset":0,"length":5},{"style":"ITALIC","offset":3,"length":5}]}]})"),
              "<p><strong>abc</strong><em><strong>de</strong></em><em>fgh</em>ij</p>");
    // Out-of-range and missing offsets are clamped; unknown styles only cut; text is escaped.
    EXPECT_EQ(noteHtml(R"({"blocks":[{"text":"a<b\"&c","inlineStyleRanges":[
                  {"style":"UNDERLINE","length":2},{"style":"CODE","offset":3,"length":1},
                  {"style":"STRIKETHROUGH","offset":4,"length":99}]}]})"),
              "<p><u>a&lt;</u>b&quot;<s>&amp;c</s></p>");
}

// A range edge between the halves of a surrogate pair moves to the end of that character, so
// no piece ever holds half an emoji.
TEST(ImportContent, StyleEdgesNeverSplitACharacter)
{
    struct Case {
        const char* json;
        QString html;
    } cases[] = {
        {R"({"blocks":[{"text":"😀ab","inlineStyleRanges":[{"style":"BOLD","offset":1,"length":2}]}]})",
         QStringLiteral("<p>😀<strong>a</strong>b</p>")},
        {R"({"blocks":[{"text":"a😀b","inlineStyleRanges":[{"style":"ITALIC","offset":0,"length":2}]}]})",
         QStringLiteral("<p><em>a😀</em>b</p>")},
        {R"({"blocks":[{"text":"😀","inlineStyleRanges":[{"style":"BOLD","offset":1,"length":0}]}]})",
         QStringLiteral("<p>😀</p>")},
    };
    for (const Case& c : cases) {
        const QString html = noteHtml(c.json);
        EXPECT_EQ(html, c.html) << c.json;
        EXPECT_FALSE(html.contains(QChar::ReplacementCharacter)) << c.json;
    }
}

TEST(ImportContent, BlockListHtmlListsHeadingsQuotesAndBreaks)
{
    EXPECT_EQ(noteHtml(R"({"blocks":[
                  {"type":"header-one","text":"H"},{"type":"header-three","text":"h3"},
                  {"type":"unordered-list-item","text":"a"},{"type":"unordered-list-item","text":"b"},
                  {"type":"ordered-list-item","text":"one"},{"type":"blockquote","text":"q"},
                  {"text":"line\nbreak"},{"type":"unordered-list-item","text":"last"}]})"),
              "<h1>H</h1><h2>h3</h2><ul><li><p>a</p></li><li><p>b</p></li></ul><ol><li><p>one</p></li></ol>"
              "<blockquote><p>q</p></blockquote><p>line<br>break</p><ul><li><p>last</p></li></ul>");
}

TEST(ImportContent, NodeTreeHtmlMarksAndTrimmedEmptyParagraphs)
{
    EXPECT_EQ(noteHtml(R"({"content":[{"type":"paragraph"},{"type":"paragraph","content":[]},
                  {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"T"}]},
                  {"type":"paragraph","content":[{"type":"text","text":"b","marks":[{"type":"bold"},{"type":"em"},{"type":"link"}]},
                     {"type":"hardBreak"},{"type":"text","text":"x","marks":[{"type":"strikethrough"},{"type":"underline"}]}]},
                  {"type":"paragraph"},
                  {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"i"}]}]}]},
                  {"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"mention","content":[{"type":"text","text":"m"}]}]}]},
                  {"type":"paragraph"},{"type":"paragraph"}]})"),
              "<h2>T</h2><p><em><strong>b</strong></em><br><u><s>x</s></u></p><p></p>"
              "<ul><li><p>i</p></li></ul><blockquote><p>m</p></blockquote>");
}

TEST(ImportContent, Classification)
{
    struct Case {
        const char* json;
        int kind; // 0 nothing, 1 title, 2 note
        QString text;
        int level;
        QString align;
    };
    const Case cases[] = {
        {R"({"blocks":[{"type":"header-two","text":"A"},{"type":"header-two","text":"B","data":{"text-align-center":true}}]})",
         1, "A\nB", 2, "left"},
        {R"({"content":[{"type":"heading","attrs":{"level":2,"textAlign":"right"},"content":[{"type":"text","text":"Only"}]},{"type":"paragraph"}]})",
         1, "Only", 2, "right"},
        {R"({"blocks":[{"type":"header-one","text":"H"},{"text":"body"}]})", 2, "<h1>H</h1><p>body</p>", 0,
         ""},
        {R"({"blocks":[{"text":"  "},{"text":""}]})", 0, "", 0, ""},
        {R"({"content":[{"type":"paragraph","content":[{"type":"text","text":" \n "}]}]})", 0, "", 0, ""},
        {R"("just a string")", 0, "", 0, ""},
        {R"({"blocks":"nope"})", 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        const auto d = parse(c.json);
        const RichTextKind kind = classifyRichText(&d);
        ASSERT_EQ(int(kind.index()), c.kind) << c.json;
        if (const auto* title = std::get_if<RichTitle>(&kind)) {
            EXPECT_EQ(title->text, c.text);
            EXPECT_EQ(title->level, c.level);
            EXPECT_EQ(title->align, c.align);
        } else if (const auto* note = std::get_if<RichNote>(&kind)) {
            EXPECT_EQ(note->html, c.text);
        }
    }
}

TEST(ImportContent, FlatteningPrefixesAndPlainText)
{
    const auto tree = parse(R"({"content":[
        {"type":"bulletList","content":[{"type":"listItem","content":[
            {"type":"paragraph","content":[{"type":"text","text":"first"}]},
            {"type":"paragraph","content":[{"type":"text","text":"second"}]},
            {"type":"orderedList","content":[
                {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]},
                {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"y"}]}]}]}]}]},
        {"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[
            {"type":"paragraph","attrs":{"textAlign":"center"},"content":[{"type":"text","text":"q"}]}]}]}]}]})");
    const auto blocks = flattenRichText(&tree);
    QStringList texts;
    for (const auto& b : blocks)
        texts << b.text;
    EXPECT_EQ(texts, QStringList({"• first", "  second", "  1. x", "  2. y", "> • q"}));
    EXPECT_EQ(blocks.back().align, "center");
    EXPECT_EQ(richTextPlainText(&tree), "• first\n  second\n  1. x\n  2. y\n> • q");

    const auto list = parse(
        R"({"blocks":[{"text":""},{"type":"unordered-list-item","text":"a"},{"type":"ordered-list-item","text":"b"},{"text":" "}]})");
    EXPECT_EQ(richTextPlainText(&list), "• a\nb");
}

TEST(ImportContent, DeepNestingEnds)
{
    std::string json = R"({"content":[)";
    for (int i = 0; i < 5000; ++i)
        json += R"({"type":"blockquote","content":[)";
    json += R"({"type":"paragraph","content":[{"type":"text","text":"deep"}]})";
    for (int i = 0; i < 5000; ++i)
        json += "]}";
    json += "]}";
    rapidjson::Document d;
    d.Parse<rapidjson::kParseIterativeFlag>(json.c_str());
    ASSERT_FALSE(d.HasParseError());
    EXPECT_TRUE(flattenRichText(&d).empty());
    const QString html = richTextNoteHtml(&d);
    EXPECT_FALSE(html.contains("deep"));
    EXPECT_EQ(html.count("<blockquote>"), html.count("</blockquote>"));
}

TEST(ImportContent, DrawingRectangleScribbleAndNone)
{
    // A square traced near the edges of its box, four points per side.
    const auto square = parse(R"({"width":100,"height":80,"paths":[{"color":"BLUE","size":3,"points":[
        [10,10],[40,11],[70,10],[90,10],[90,40],[91,70],[70,70],[40,69],[10,70],[10,40],[10.5,20],[50,40]]}]})");
    const auto rect = drawingPicture(&square);
    ASSERT_TRUE(rect);
    EXPECT_TRUE(rect->rectangle);
    EXPECT_EQ(rect->color, "#3a6df2");

    const auto scribble = parse(
        R"({"width":100,"height":100,"paths":[{"points":[[40,40],[50,60],[60,45],[45,55],[55,50],[50,40]]},
        {"color":"#AbCdEf","points":[[48,48],[52,52],"bad",[1]]}]})");
    const auto pic = drawingPicture(&scribble);
    ASSERT_TRUE(pic);
    EXPECT_FALSE(pic->rectangle);
    EXPECT_EQ(pic->color, "#AbCdEf");
    EXPECT_EQ(
        pic->svg,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
        "<path d=\"M40 40 L50 60 L60 45 L45 55 L55 50 L50 40\" fill=\"none\" stroke=\"#AbCdEf\" "
        "stroke-width=\"6\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
        "<path d=\"M48 48 L52 52\" fill=\"none\" stroke=\"#AbCdEf\" stroke-width=\"6\" "
        "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>");

    for (const char* none : {R"({"width":10,"height":10,"paths":[{"points":[[1,1]]},{"points":[]}]})",
                             R"({"width":0,"height":10,"paths":[{"points":[[1,1],[2,2]]}]})",
                             R"({"width":10,"paths":[{"points":[[1,1],[2,2]]}]})"}) {
        const auto d = parse(none);
        EXPECT_FALSE(drawingPicture(&d)) << none;
    }
}

TEST(ImportContent, DrawingSvgRoundsCoordinatesNotWidths)
{
    const auto d = parse(
        R"({"width":10.25,"height":5.04,"paths":[{"color":"PURPLE","size":2.125,"points":[[1.25,2.349],[-0.05,3]]}]})");
    const auto pic = drawingPicture(&d);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->svg,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10.3\" height=\"5\" viewBox=\"0 0 10.3 5\">"
              "<path d=\"M1.3 2.3 L0 3\" fill=\"none\" stroke=\"#8b5cf6\" stroke-width=\"2.125\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>");
}

TEST(ImportContent, LinePictures)
{
    const auto straight = parse(R"({"start":{"x":0,"y":0},"end":{"x":10,"y":0}})");
    const auto line = linePicture(&straight);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->offsetX, -1.5);
    EXPECT_EQ(line->offsetY, -1.5);
    EXPECT_EQ(line->width * 12, 156);
    EXPECT_EQ(line->height * 12, 36);
    EXPECT_EQ(line->svg,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"156\" height=\"36\" viewBox=\"0 0 156 36\">"
              "<path d=\"M 18 18 L 138 18\" fill=\"none\" stroke=\"#2b2a27\" stroke-width=\"2\" "
              "stroke-linecap=\"round\"/></svg>");

    const auto dotted =
        parse(R"({"start":{"x":0,"y":0},"end":{"x":4,"y":2},"lineStyle":"DOTTED","lineWeight":2,
        "endStyle":"ARROW","startStyle":"NONE","color":"RED"})");
    const auto arrow = linePicture(&dotted);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->svg.count("<marker"), 1);
    EXPECT_TRUE(arrow->svg.contains("id=\"arrow-end\""));
    EXPECT_TRUE(arrow->svg.contains("markerWidth=\"6\" markerHeight=\"6\""));
    EXPECT_TRUE(arrow->svg.contains("fill=\"#e04b4b\""));
    EXPECT_TRUE(arrow->svg.contains("stroke-dasharray=\"2 4\""));
    EXPECT_TRUE(arrow->svg.contains("marker-end=\"url(#arrow-end)\""));
    EXPECT_FALSE(arrow->svg.contains("marker-start"));

    const auto curve = parse(R"({"start":{"x":0,"y":0},"control":{"x":5,"y":-5},"end":{"x":10,"y":0},
        "lineStyle":"DASHED","lineWeight":1.5,"startStyle":"ARROW"})");
    const auto q = linePicture(&curve);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->offsetY, -6.5);
    EXPECT_TRUE(q->svg.contains("d=\"M 18 78 Q 78 18 138 78\""));
    EXPECT_TRUE(q->svg.contains("stroke-dasharray=\"6 4.5\""));
    EXPECT_TRUE(q->svg.contains("refX=\"1\""));
    EXPECT_TRUE(q->svg.contains("orient=\"auto-start-reverse\""));
    EXPECT_TRUE(q->svg.contains("marker-start=\"url(#arrow-start)\""));

    for (const char* none : {R"({"start":{"x":0,"y":0}})", R"({"start":{"x":0},"end":{"x":1,"y":1}})",
                             R"({"start":{"x":0,"y":0},"control":{"x":"a","y":1},"end":{"y":1}})"}) {
        const auto d = parse(none);
        EXPECT_FALSE(linePicture(&d)) << none;
    }
}

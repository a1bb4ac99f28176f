#include "common/test_util.h"

#include "document/node_factory.h"
#include "document/node_types.h"
#include "search/card_text.h"
#include "search/search_snippet.h"
#include "search/search_text.h"

#include <gtest/gtest.h>

#include <random>

using namespace pinora;

namespace {

const QChar kLoneHigh(char16_t(0xd800));

int scoreBothWays(const QString& query, const QString& text)
{
    const SearchQuery q(query);
    const QString folded = foldForSearch(text);
    const int wide = q.score(QStringView(folded));
    const int kept = q.score(FoldedText(folded));
    EXPECT_EQ(wide, kept) << "query " << query.toStdString() << " text " << text.toStdString();
    return kept;
}

// Runs written as "plain [marked] plain".
QString marked(const Snippet& s)
{
    QString out = s.leadingEllipsis ? QStringLiteral("\u2026") : QString();
    for (const SnippetRun& r : s.runs)
        out += r.marked ? u'[' + r.text + u']' : r.text;
    return s.trailingEllipsis ? out + u'\u2026' : out;
}

} // namespace

TEST(SearchFolding, TakesOutAccentsAndCaseOverUtf16)
{
    struct Case {
        QString text;
        QString folded;
    } cases[] = {
        {"Résumé", "resume"},
        {"RÉSUMÉ", "resume"},
        {"Ångström Œuvre", "angstrom œuvre"},
        {QStringLiteral("e\u0301\u0302"), "e"},                           // marks after a plain letter
        {QStringLiteral("\u0301\u0300\u036f"), ""},                       // nothing but marks
        {QStringLiteral("\ud55c"), QStringLiteral("\u1112\u1161\u11ab")}, // a Korean syllable: three units
        {QStringLiteral("\u304c"), QStringLiteral("\u304b\u3099")},       // kana and its voicing mark
        {QString("a") + kLoneHigh + "B", QString("a") + kLoneHigh + "b"}, // a lone surrogate stays
        {"ROAD map", "road map"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldForSearch(c.text), c.folded) << c.text.toStdString();
}

TEST(SearchFolding, UnitByUnitAgreesWithWholeTextNormalisation)
{
    // Folding without normalising the whole text is a shortcut; it must give what the rule
    // gives: decompose, drop the marks, lower the case. Random texts of Latin, Greek, Cyrillic,
    // marks, and a few units from further up.
    auto rule = [](const QString& text) {
        QString d = text.normalized(QString::NormalizationForm_D);
        d.removeIf([](QChar c) { return c.unicode() >= 0x300 && c.unicode() <= 0x36f; });
        return d.toLower();
    };
    std::mt19937 rng(3);
    const char16_t extra[] = {0x1e9e, 0x212a, 0x2126, 0xfb01, 0x3099, 0xac00, 0x05d0};
    for (int i = 0; i < 3000; ++i) {
        QString text;
        for (int n = 0; n < 12; ++n)
            text += rng() % 16 == 0 ? QChar(extra[rng() % std::size(extra)]) : QChar(char16_t(rng() % 0x530));
        ASSERT_EQ(foldForSearch(text), rule(text)) << i;
        const SearchQuery q(QStringLiteral("x"));
        EXPECT_EQ(q.score(FoldedText::ofText(text)), q.score(QStringView(rule(text))));
    }
    for (char16_t u = 0; u < 0x530; ++u)
        ASSERT_EQ(foldForSearch(QStringView(&u, 1)), rule(QString(QChar(u)))) << int(u);
}

TEST(SearchQuery, WordsAndScores)
{
    // A query of only spaces (or only marks) has no words.
    for (const QString& empty :
         {QString(), QStringLiteral("   "), QStringLiteral("\t\u00a0\n"), QStringLiteral("\u0301\u0301")})
        EXPECT_TRUE(SearchQuery(empty).isEmpty()) << empty.toStdString();
    const SearchQuery roadMap(QStringLiteral("  Road \t  MAP  "));
    EXPECT_EQ(roadMap.words(), QStringList({"road", "map"}));
    EXPECT_EQ(roadMap.joined(), "road map");

    struct Case {
        QString query;
        QString text;
        int score;
    } cases[] = {
        {"  road   map ", "Road Map for the year", 2},
        {"  road   map ", "ROAD MAP", 2},
        {"  road   map ", "Map of the road", 1},
        {"  road   map ", "roadmap", 1}, // both words, though not the joined query
        {"  road   map ", "Road works", 0},
        {"road", "", 0},
        {"resume", "Résumé", 2},
        {"RÉSUMÉ", "my resume", 1},
        {"road road ro", "a road", 1}, // repeated words and words inside others
        {"über", "Uber", 2},
        {"東京", "東京タワー", 2},
        {"タワー 東京", "東京タワー", 1},
        {"東京", "Tokyo", 0},       // a text of bytes cannot hold the query
        {"tokyo", "東京 Tokyo", 1}, // nor the other way round
        {QString("a") + kLoneHigh, QString("xa") + kLoneHigh, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreBothWays(c.query, c.text), c.score)
            << c.query.toStdString() << " / " << c.text.toStdString();
}

TEST(SearchQuery, HugeQueriesStayQuick)
{
    // 10,000 characters of many distinct short words against a long text: each word is
    // tested at most once per text, and the test ends at the first one missing.
    QString query;
    for (int i = 0; query.size() < 10000; ++i)
        query += QString::number(i, 36) + u' ';
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QString::number(i, 36) + u' ';
    const SearchQuery q(query);
    EXPECT_GT(q.words().size(), 1500);
    EXPECT_EQ(q.score(FoldedText(foldForSearch(text))), 0);
    const Snippet s = searchSnippet(text, q.words());
    EXPECT_FALSE(s.runs.isEmpty());
}

TEST(SearchCardText, EachKindGivesItsText)
{
    auto card = [](NodeType type, const DataPatch& data) {
        NewNode n;
        n.type = type;
        n.id = "n";
        n.data = data;
        if (type == NodeType::board || type == NodeType::column)
            n.boardId = "b";
        return *createNode(n);
    };
    auto html = [](const char* text) {
        DataPatch d;
        d.html = QString::fromUtf8(text);
        return d;
    };
    DataPatch todo;
    todo.items = std::vector<TodoItem>{newTodoItem("  Buy milk "), newTodoItem(""), newTodoItem("   "),
                                       newTodoItem("Call Anna")};
    DataPatch link;
    link.url = "https://example.com/a";
    LinkPreview preview;
    preview.title = "Example";
    preview.description = "";
    preview.siteName = "Site";
    link.preview = preview;
    DataPatch bareLink;
    bareLink.url = "https://example.com/b";
    DataPatch file;
    file.name = "Report 2025.pdf";

    struct Case {
        NodePtr node;
        QString text;
    } cases[] = {
        {card(NodeType::text, html("<p>Hello&nbsp;<strong>world</strong></p><p>  and   more</p>")),
         "Hello world and more"},
        {card(NodeType::title, html("<h1>A &amp;lt; b &quot;q&quot; &#39;s&#39; &copy;</h1>")),
         "A &lt; b \"q\" 's' &copy;"},
        {card(NodeType::text, html("<p>a < b and c</p")), "a < b and c</p"}, // a "<" with no ">" is text
        {card(NodeType::text, html("<p>x<br>y</p>")), "x y"},
        {card(NodeType::text, html("<p> </p><p></p>")), ""},
        {card(NodeType::todo, todo), "Buy milk \u00b7 Call Anna"},
        {card(NodeType::url, link), "Example \u00b7 Site \u00b7 https://example.com/a"},
        {card(NodeType::url, bareLink), "https://example.com/b"},
        {card(NodeType::file, file), "Report 2025.pdf"},
        {card(NodeType::image, {}), ""},
        {card(NodeType::shape, {}), ""},
        {card(NodeType::column, {}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchTextOf(*c.node), c.text) << nodeTypeName(c.node->type).toStdString();
    EXPECT_FALSE(isSearchedKind(NodeType::board));
    EXPECT_TRUE(isSearchedKind(NodeType::file));
}

TEST(SearchSnippet, WindowsAndMarks)
{
    // A hit at 100: the window would start at 70; a space at 63 is near enough to start the
    // word after it. With no space within reach the cut falls inside a word.
    const QString spaced = QString("aaaaaaa ").repeated(12) + "bbb target " + QString("c").repeated(200);
    const QString unspaced = "x " + QString("y").repeated(98) + "target" + QString("z ").repeated(60);
    // The end moves on to a space less than 16 after it.
    const QString tail = "target " + QString("w").repeated(85) + " next words here";

    struct Case {
        QString text;
        QString query;
        QString shown;
    } cases[] = {
        {"Road map of the ROAD", "road", "[Road] map of the [ROAD]"},
        {"Résumé, final", "resume", "[Résumé], final"},
        {"abcd", "ab bc", "[abc]d"}, // overlapping words make one run
        {"aaaa", "aa", "[aaaa]"},
        {spaced, "target",
         QString("\u2026") + QString("aaaaaaa ").repeated(4) + "bbb [target] " + QString("c").repeated(47) +
             "\u2026"},
        {unspaced, "target",
         QString("\u2026") + QString("y").repeated(30) + "[target]" + QString("z ").repeated(27) + "z\u2026"},
        {tail, "target", "[target] " + QString("w").repeated(85) + "\u2026"},
        // Korean syllables and voiced kana change length when folded: shown from the start,
        // unmarked.
        {QString::fromUtf8("한국어 road"), "road", QString::fromUtf8("한국어 road")},
        {QString::fromUtf8("がっこう road"), "road", QString::fromUtf8("がっこう road")},
        {"No query here", "", "No query here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marked(searchSnippet(c.text, SearchQuery(c.query).words())), c.shown)
            << c.text.toStdString();

    const Snippet s = searchSnippet(spaced, {"target"});
    EXPECT_TRUE(s.leadingEllipsis);
    EXPECT_EQ(spaced.indexOf(s.runs.first().text), 64) << "starts at the word after the space at 63";
    EXPECT_TRUE(searchSnippet({}, {"a"}).runs.isEmpty());
}

#include "io/import/markdown_import.h"

#include "host/local_host_services.h"
#include "io/import/import_operation.h"
#include "io/preview_fixture.h"
#include "persistence/asset_store.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// A compact picture of a section for comparisons: one line per item.
QStringList describe(const ImportSection& s)
{
    QStringList out;
    for (const ImportItem& item : s.items) {
        if (const auto* t = std::get_if<ImportTitle>(&item))
            out << QStringLiteral("title%1:%2").arg(t->level).arg(t->text);
        else if (const auto* n = std::get_if<ImportNote>(&item))
            out << QStringLiteral("note:") + n->text;
        else if (const auto* l = std::get_if<ImportLink>(&item))
            out << QStringLiteral("link:%1|%2|%3").arg(l->url, l->title, l->description.value_or("-"));
        else if (const auto* todo = std::get_if<ImportTodo>(&item)) {
            QStringList entries;
            for (const auto& e : todo->items)
                entries << (e.done ? "x " : "o ") + e.text;
            out << QStringLiteral("todo:") + entries.join(',');
        } else if (const auto* i = std::get_if<ImportImage>(&item))
            out << QStringLiteral("image:") + i->url;
    }
    return out;
}

} // namespace

TEST(MarkdownImport, ParsingCases)
{
    struct Case {
        const char* name;
        QString text;
        QStringList root;
    };
    const Case cases[] = {
        {"link takes the next plain paragraph as description",
         "[Site](https://a.example/x)\n\nA fine\nsite.\n",
         {"link:https://a.example/x|Site|A fine\nsite."}},
        {"a paragraph with an image line is no description",
         "[Site](https://a.example)\n\nWords\n![](https://i.example/p.png)\n",
         {"link:https://a.example|Site|-", "note:Words\n![](https://i.example/p.png)"}},
        {"file size note",
         "[report.pdf](https://f.example/r.pdf) (1.2 MB)  \nAbout it",
         {"link:https://f.example/r.pdf|report.pdf|About it"}},
        {"placeholder description", "[x](u)\nNo description found\n\nafter", {"link:u|x|-", "note:after"}},
        {"link followed by a task line", "[x](u)\n- [ ] t", {"link:u|x|-", "todo:o t"}},
        {"task runs",
         "- [ ] a\n- [x] b\n- [X] c\n\n- [ ] d\n- [x] **e**\n",
         {"todo:o a,x b,x c", "todo:o d,x e"}},
        {"list continuation",
         "Intro\n\n1. one\n\n• dot\n\nb) letter\n\nA. New note",
         {"note:Intro\n1. one\n• dot\nb) letter", "note:A. New note"}},
        {"continuation needs a note before it", "- [ ] t\n\n1. one", {"todo:o t", "note:1. one"}},
        {"heading with trailing backslashes",
         "## First\\\nSecond\\\nThird\n### Small\\\n\nnext",
         {"title2:First\nSecond\nThird", "title3:Small", "note:next"}},
        {"four hashes and no space make notes",
         "#### deep\n#tag\n\n##   spaced",
         {"note:#### deep\n#tag", "title2:spaced"}},
        {"inline markup",
         "\\*not bold\\* and **bold** <mark>hi</mark>\u00a0there \\[x\\]\\\n  tail  ",
         {"note:*not bold* and bold hi there [x]\n  tail"}},
        {"image line with trailing space",
         "![alt](https://i.example/a.png)   ",
         {"image:https://i.example/a.png"}},
        {"image with space in address is text", "![a](x y)", {"note:![a](x y)"}},
        {"carriage returns", "one\r\ntwo\rthree\n\nfour", {"note:one\ntwo\nthree", "note:four"}},
    };
    for (const Case& c : cases) {
        const ImportDocument doc = parseMarkdownExport(c.text);
        EXPECT_EQ(doc.root.name, "Imported board") << c.name;
        EXPECT_TRUE(doc.boards.empty()) << c.name;
        EXPECT_EQ(describe(doc.root), c.root) << c.name;
    }
}

TEST(MarkdownImport, Sections)
{
    const ImportDocument empty = parseMarkdownExport("\n  \n\t\n");
    EXPECT_EQ(empty.root.name, "Imported board");
    EXPECT_TRUE(empty.root.items.empty());
    EXPECT_TRUE(empty.boards.empty());

    const ImportDocument leading = parseMarkdownExport("First\n\nSecond\n\n# Ideas\n- [ ] try\n#  \n\ntext");
    EXPECT_EQ(leading.root.name, "Imported board");
    EXPECT_EQ(describe(leading.root), QStringList({"note:First", "note:Second"}));
    ASSERT_EQ(leading.boards.size(), 2u);
    EXPECT_EQ(leading.boards[0].name, "Ideas");
    EXPECT_EQ(describe(leading.boards[0]), QStringList({"todo:o try"}));
    EXPECT_EQ(leading.boards[1].name, "Untitled board");
    EXPECT_EQ(describe(leading.boards[1]), QStringList({"note:text"}));

    // A file that opens with a heading makes that section the root; lines inside a paragraph
    // are never read as patterns.
    const ImportDocument headed = parseMarkdownExport("# **Home**\nhello\n# not a heading\n\n# Two\n");
    EXPECT_EQ(headed.root.name, "Home");
    EXPECT_EQ(describe(headed.root), QStringList({"note:hello\n# not a heading"}));
    ASSERT_EQ(headed.boards.size(), 1u);
    EXPECT_EQ(headed.boards[0].name, "Two");
}

TEST(MarkdownImport, ExportsBeyondTheBoundsAreRefusedWhileRead)
{
    // Each section is a board and a board card; each item a card.
    struct Case {
        const char* text;
        qsizetype boards, cards;
        bool refused;
    };
    const Case cases[] = {
        {"# a\n# b\n", 2, 100, false},
        {"# a\n# b\n# c\n", 2, 100, true},
        {"# a\nnote\n\n- [ ] task\n", 10, 3, false},
        {"# a\nnote\n\n- [ ] task\n\nmore\n", 10, 3, true},
        {"loose\n\n1. merged into the note above\n", 10, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = readMarkdownExport(QString::fromUtf8(c.text), {c.boards, c.cards});
        EXPECT_EQ(!read, c.refused);
        if (!read)
            EXPECT_TRUE(read.error().startsWith("the export makes more than")) << read.error().toStdString();
    }
    // By default the bounds leave room for large exports: 111,000 boards read.
    QString headings;
    for (int i = 0; i < 111'000; ++i)
        headings += QStringLiteral("# B%1\n").arg(i);
    const auto large = readMarkdownExport(headings);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->boards.size(), 110'999u);
}

TEST(MarkdownImport, ListMarkerTest)
{
    for (const char* yes : {"• a", "· a", "▪ a", "◦ a", "12. a", "3) a", "z. a", "a)\tb"})
        EXPECT_TRUE(startsWithListMarker(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"A. a", "1.a", "ab. c", "- a", "•a", ". a"})
        EXPECT_FALSE(startsWithListMarker(QString::fromUtf8(no))) << no;
}

TEST(MarkdownImport, FixtureCoversEveryPattern)
{
    const QString text = QString::fromUtf8(test::readFile(PINORA_TEST_DATA "/import/export.md"));
    ASSERT_FALSE(text.isEmpty());
    const ImportDocument doc = parseMarkdownExport(text);
    EXPECT_EQ(doc.root.name, "Imported board");
    EXPECT_EQ(describe(doc.root),
              QStringList({"note:Loose notes before any board.\n1. first point\n2. second point"}));
    ASSERT_EQ(doc.boards.size(), 2u);
    EXPECT_EQ(doc.boards[0].name, "Trip *planning*");
    EXPECT_EQ(
        describe(doc.boards[0]),
        QStringList({"title2:Where\nand when", "note:Lisbon in May.",
                     "link:https://travel.example/lisbon|Lisbon "
                     "guide|Everything about the city.",
                     "link:https://files.example/plan.pdf|plan.pdf|-", "image:http://img.example/tram.png",
                     "todo:x Book flights,o Find a hotel", "title3:Later", "note:Pack light"}));
    EXPECT_EQ(doc.boards[1].name, "Reading");
    EXPECT_EQ(describe(doc.boards[1]), QStringList({"image:http://img.example/tram.png", "note:The end."}));
}

TEST(MarkdownImport, RunFetchesPicturesAtMost2048Wide)
{
    test::PreviewFixture web;
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    host.mkdir("assets", true);
    AssetStore assets{host};
    QImage wide(3000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    test::Answer picture;
    picture.headers = {{"Content-Type", "image/png"}};
    QBuffer buffer(&picture.body);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    web.server.route("img.example", "/tram.png", picture);

    QStringList statuses;
    ImportServices services{&assets, web.network(), {}};
    const auto outcome = test::awaitResult<ImportOutcome>([&](std::function<void(ImportOutcome)> done) {
        runImport(
            test::readFile(PINORA_TEST_DATA "/import/export.md"), services, [&](QString s) { statuses << s; },
            std::move(done));
    });
    ASSERT_TRUE(outcome && *outcome);
    const ImportResult& r = **outcome;
    EXPECT_EQ(statuses, QStringList({"Reading export…", "Fetching images 0/1", "Fetching images 1/1"}));
    EXPECT_EQ(r.failedImages, 0);
    EXPECT_EQ(r.boardCount, 3);
    EXPECT_EQ(r.cardCount, 2 + 1 + 8 + 2); // two board cards and a note on the root, then each section
    EXPECT_EQ(importNotice(r), "Imported 3 boards, 13 cards");
    int images = 0;
    r.bundle.nodesByBoard.forEach([&](const QString&, const NodeList& list) {
        for (const NodePtr& n : list)
            if (const auto* image = n->dataAs<ImageData>()) {
                ++images;
                EXPECT_EQ(image->naturalWidth, 2048);
                EXPECT_EQ(image->naturalHeight, 683);
                EXPECT_EQ(n->height, 93); // 280 × 683 / 2048
                EXPECT_TRUE(assets.getSync(*image->assetId));
            }
    });
    EXPECT_EQ(images, 2); // one fetch, two cards
}

#include "cards/export/figure_svg.h"
#include "common/test_util.h"
#include "host/local_host_services.h"
#include "io/export/folder_export.h"
#include "io/export/markdown_text.h"
#include "io/export/safe_names.h"
#include "persistence/asset_store.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString kTree = QStringLiteral(PINORA_TEST_DATA "/export/tree");

struct Fixture {
    LocalHostServices host{{{BaseDirectory::AppData, kTree}}};
    AssetStore assets{host};
    State state;
    FolderExportSources sources;
    QTemporaryDir tmp;

    Fixture()
    {
        const BoardLoad load = loadBoardDocument(
            std::optional<QByteArray>(test::readFile(kTree + "/board.json")), initialState(liveContext()),
            &plainTextToNoteHtml, QStringLiteral("2024-03-05T09:07:01.250Z"));
        EXPECT_EQ(load.outcome, BoardLoad::Outcome::loaded);
        state = load.state;
        sources.assetFile = [this](const QString& id) { return assets.pathSync(id); };
        sources.figureSvg = &figureSvg;
    }
    QString out(const QString& name = QStringLiteral("out")) const { return tmp.filePath(name); }
};

QJsonObject readJson(const QString& path)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(test::readFile(path), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
    return doc.object();
}

// Every file under root, relative, sorted.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A small JSON Canvas reader: checks the required members of every node and follows every file
// node, reading the .canvas files it reaches in turn. Returns the canvases read.
QStringList followCanvases(const QString& root, const QString& start)
{
    QStringList read;
    QStringList queue{start};
    while (!queue.isEmpty()) {
        const QString path = queue.takeFirst();
        if (read.contains(path))
            continue;
        read << path;
        const QJsonObject canvas = readJson(root + '/' + path);
        EXPECT_TRUE(canvas["edges"].isArray());
        for (const QJsonValue& value : canvas["nodes"].toArray()) {
            const QJsonObject node = value.toObject();
            for (const char* key : {"x", "y", "width", "height"})
                EXPECT_TRUE(node[key].isDouble() && node[key].toDouble() == std::floor(node[key].toDouble()))
                    << path.toStdString() << ' ' << key;
            const QString type = node["type"].toString();
            EXPECT_TRUE(QStringList({"text", "file", "link", "group"}).contains(type)) << type.toStdString();
            if (type != "file")
                continue;
            const QString file = node["file"].toString();
            EXPECT_TRUE(QFile::exists(root + '/' + file)) << file.toStdString();
            if (file.endsWith(".canvas"))
                queue << file;
        }
    }
    return read;
}

} // namespace

TEST(FolderExport, WritesTheBoardTreeAsCanvasMarkdownAndAssets)
{
    Fixture f;
    const auto result = exportBoardFolder(f.state, "h", f.out(), f.sources);
    ASSERT_TRUE(result) << result.error().toStdString();
    EXPECT_EQ(result->boards, 6);
    EXPECT_EQ(result->problems, QStringList{"picture missing: card mi on board \u201cHome\u201d"});
    EXPECT_EQ(
        filesUnder(f.out()),
        QStringList({"Home.canvas", "Home.md", "Plans/Board/Board.canvas", "Plans/Board/Board.md",
                     "Plans/Plans.canvas", "Plans/Plans.md", "assets/Report 2024.pdf", "assets/drawing 1.svg",
                     "assets/image 1.png", "assets/line 1.svg", "assets/shape 1.svg",
                     "plans (2)/Ideas (2)/Ideas (2).canvas", "plans (2)/Ideas (2)/Ideas (2).md",
                     "plans (2)/Ideas/Ideas.canvas", "plans (2)/Ideas/Ideas.md", "plans (2)/plans (2).canvas",
                     "plans (2)/plans (2).md"}));
    EXPECT_EQ(test::readFile(f.out("out/assets/image 1.png")), test::readFile(kTree + "/assets/pic1.png"));
    for (const char* figure : {"shape 1.svg", "line 1.svg", "drawing 1.svg"})
        EXPECT_TRUE(QSvgRenderer(f.out("out/assets/") + figure).isValid()) << figure;

    const QStringList canvases = followCanvases(f.out(), "Home.canvas");
    EXPECT_EQ(canvases, QStringList({"Home.canvas", "Plans/Plans.canvas", "plans (2)/plans (2).canvas",
                                     "Plans/Board/Board.canvas", "plans (2)/Ideas/Ideas.canvas",
                                     "plans (2)/Ideas (2)/Ideas (2).canvas"}));

    // Home, member by member; frames first, a column's cards right after its group.
    const QJsonArray nodes = readJson(f.out("out/Home.canvas"))["nodes"].toArray();
    QStringList ids;
    for (const QJsonValue& n : nodes)
        ids << n.toObject()["id"].toString();
    EXPECT_EQ(ids, QStringList({"fr", "t1", "ti", "td", "u1", "im", "mi", "f1", "bp", "bq", "col", "ct", "ci",
                                "sh", "ln", "dr"}));
    auto node = [&](const QString& id) {
        for (const QJsonValue& n : nodes)
            if (n.toObject()["id"].toString() == id)
                return n.toObject().toVariantMap();
        return QVariantMap();
    };
    auto box = [](int x, int y, int w, int h) {
        return QVariantMap{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
    };
    auto with = [](QVariantMap m, const QVariantMap& more) {
        m.insert(more);
        return m;
    };
    EXPECT_EQ(node("fr"),
              with(box(-50, -50, 1300, 900), {{"id", "fr"}, {"type", "group"}, {"color", "#2b2a27"}}));
    EXPECT_EQ(node("t1"),
              with(box(0, 0, 260, 160), {{"id", "t1"},
                                         {"type", "text"},
                                         {"color", "#fde68a"},
                                         {"text", "Hello **bold** and _it_ ~~old~~ under\n\n- one\n  - "
                                                  "nested\n\n> quoted\n\n# Head\n\n3. three"}}));
    EXPECT_EQ(node("ti"),
              with(box(300, 10, 260, 60),
                   {{"id", "ti"}, {"type", "text"}, {"color", "#e11d48"}, {"text", "# Big **title**"}}));
    EXPECT_EQ(node("td"),
              with(box(600, 0, 260, 100),
                   {{"id", "td"}, {"type", "text"}, {"text", "- [ ] Buy milk\n- [x] Call \\* mom"}}));
    EXPECT_EQ(node("u1"), with(box(0, 200, 260, 120), {{"id", "u1"},
                                                       {"type", "link"},
                                                       {"url", "https://example.com/page"},
                                                       {"title", "Example page"}}));
    EXPECT_EQ(node("im"), with(box(300, 200, 200, 150),
                               {{"id", "im"}, {"type", "file"}, {"file", "assets/image 1.png"}}));
    EXPECT_EQ(node("mi"),
              with(box(600, 200, 200, 150), {{"id", "mi"}, {"type", "text"}, {"text", "_Missing picture_"}}));
    EXPECT_EQ(node("f1"), with(box(0, 400, 260, 120),
                               {{"id", "f1"}, {"type", "file"}, {"file", "assets/Report 2024.pdf"}}));
    EXPECT_EQ(node("bp"),
              with(box(300, 400, 260, 112),
                   {{"id", "bp"}, {"type", "file"}, {"file", "Plans/Plans.canvas"}, {"color", "#a97cf6"}}));
    EXPECT_EQ(node("bq"), with(box(600, 400, 260, 112),
                               {{"id", "bq"}, {"type", "file"}, {"file", "plans (2)/plans (2).canvas"}}));
    // The column: its cards stand inside the group, top to bottom, at its inner width.
    EXPECT_EQ(node("col"),
              with(box(900, 0, 300, 349), {{"id", "col"}, {"type", "group"}, {"label", "To do"}}));
    EXPECT_EQ(node("ct"),
              with(box(912, 42, 276, 80), {{"id", "ct"}, {"type", "text"}, {"text", "in column"}}));
    EXPECT_EQ(node("ci"), with(box(912, 130, 276, 207),
                               {{"id", "ci"}, {"type", "file"}, {"file", "assets/image 1.png"}}));
    EXPECT_EQ(node("sh"),
              with(box(0, 600, 100, 80), {{"id", "sh"}, {"type", "file"}, {"file", "assets/shape 1.svg"}}));

    // A sub-board's board card points from the top folder too.
    const QJsonArray plans = readJson(f.out("out/Plans/Plans.canvas"))["nodes"].toArray();
    EXPECT_EQ(plans[0].toObject()["file"].toString(), "Plans/Board/Board.canvas");
}

TEST(FolderExport, MarkdownListsCardsInReadingOrderWithRelativeLinks)
{
    Fixture f;
    ASSERT_TRUE(exportBoardFolder(f.state, "h", f.out(), f.sources));
    EXPECT_EQ(
        QString::fromUtf8(test::readFile(f.out("out/Home.md"))),
        "# Home\n\n"
        "Hello **bold** and _it_ ~~old~~ under\n\n- one\n  - nested\n\n> quoted\n\n# Head\n\n3. three\n\n"
        "## Big **title**\n\n"
        "- [ ] Buy milk\n- [x] Call \\* mom\n\n"
        "## To do\n\nin column\n\n![](<assets/image 1.png>)\n\n"
        "[Example page](https://example.com/page)\n\n"
        "![](<assets/image 1.png>)\n\n"
        "[Report 2024.pdf](<assets/Report 2024.pdf>)\n\n"
        "[Plans](Plans/Plans.md)\n\n"
        "[plans](<plans (2)/plans (2).md>)\n\n"
        "![](<assets/shape 1.svg>)\n\n![](<assets/line 1.svg>)\n\n![](<assets/drawing 1.svg>)\n");
    // Deeper down, links climb back to the top folder's assets.
    EXPECT_EQ(QString::fromUtf8(test::readFile(f.out("out/Plans/Plans.md"))),
              "# Plans\n\n[../..](Board/Board.md)\n\nplan\n");
}

TEST(FolderExport, NotesBecomeMarkdownWithoutNoise)
{
    const struct {
        const char* html;
        const char* markdown;
    } cases[] = {
        {"<p><strong>bold <em>both</em></strong><em> italic</em></p>", "**bold _both_** _italic_"},
        {"<p>a<strong> b </strong>c</p>", "a **b** c"},
        {"<p><u>underline</u> stays text</p>", "underline stays text"},
        {"<p>line<br>break</p>", "line\\\nbreak"},
        {"<h2>Sub</h2><p># not a heading</p>", "## Sub\n\n\\# not a heading"},
        {"<p>1. not a list, 2*3, snake_case, [x]</p>", "1\\. not a list, 2\\*3, snake_case, \\[x\\]"},
        {"<ol><li><p>a</p><p>b</p></li><li><p>c</p></li></ol>", "1. a\n\n   b\n2. c"},
        {"<blockquote><p>a</p><ul><li><p>b</p></li></ul></blockquote>", "> a\n>\n> - b"},
        {"<p></p><p>after an empty line</p>", "after an empty line"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noteMarkdown(QString::fromUtf8(c.html)), QString::fromUtf8(c.markdown)) << c.html;
}

TEST(FolderExport, NamesAreSafeOnEveryFileSystem)
{
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {"Plans", "Plans"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"../..", "Board"},
        {"///", "Board"},
        {"...", "Board"},
        {"  ", "Board"},
        {".hidden", "hidden"},
        {"trailing. . ", "trailing"},
        {"tab\there", "tab here"},
        {"CON", "CON_"},
        {"nul.txt", "nul_.txt"},
        {"com1", "com1_"},
        {"Console", "Console"},
        {QString(200, u'x'), QString(kMaxFileNameBytes, u'x')},
        // Cut by UTF-8 bytes, never inside a character.
        {QString(100, QChar(0xe9)), QString(kMaxFileNameBytes / 2, QChar(0xe9))},
        {QString::fromUtf8("\xf0\x9f\x98\x80").repeated(40),
         QString::fromUtf8("\xf0\x9f\x98\x80").repeated(30)},
        // Decomposed accents are composed, so the name is the same file everywhere.
        {QString::fromUtf8("Cafe\xcc\x81"), QString::fromUtf8("Caf\xc3\xa9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(c.name, "Board"), c.safe) << c.name.toStdString();

    FolderNames names;
    names.reserve("assets");
    EXPECT_EQ(names.claim("Plans", ".md"), "Plans.md");
    EXPECT_EQ(names.claim("plans", ".md"), "plans (2).md");
    EXPECT_EQ(names.claim("PLANS", ".md"), "PLANS (3).md");
    EXPECT_EQ(names.claim("Assets"), "Assets (2)");
    EXPECT_EQ(names.claim(QString::fromUtf8("Caf\xc3\xa9")), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(names.claim(QString::fromUtf8("CAFE\xcc\x81")), QString::fromUtf8("CAFE\xcc\x81 (2)"));
}

TEST(FolderExport, RefusesFoldersItCannotUseAndLeavesThemAsFound)
{
    Fixture f;
    // Not empty.
    QDir().mkpath(f.out("full"));
    test::writeFile(f.out("full/keep.txt"), "mine");
    auto result = exportBoardFolder(f.state, "h", f.out("full"), f.sources);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().contains("is not empty")) << result.error().toStdString();
    EXPECT_EQ(filesUnder(f.out("full")), QStringList{"keep.txt"});
    // A file, a missing parent, a folder that cannot be made.
    for (const QString& target :
         {f.out("full/keep.txt"), f.out("no/such/folder"), QStringLiteral("/proc/pinora-export")}) {
        result = exportBoardFolder(f.state, "h", target, f.sources);
        EXPECT_FALSE(result) << target.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(f.out("no")));
    EXPECT_EQ(filesUnder(f.out("full")), QStringList{"keep.txt"});
    // Not a board.
    EXPECT_FALSE(exportBoardFolder(f.state, "c", f.out("column"), f.sources));
    EXPECT_FALSE(QFileInfo::exists(f.out("column")));
}

TEST(FolderExport, StopsCleanlyWhenCancelledOrAWriteFails)
{
    Fixture f;
    // Cancelled half way: nothing is left, not even the folder it made.
    std::stop_source stop;
    auto result = exportBoardFolder(
        f.state, "h", f.out(), f.sources,
        [&](int done, int) {
            if (done == 3)
                stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), folderExportCancelled);
    EXPECT_FALSE(QFileInfo::exists(f.out()));

    // An asset that vanishes between planning and copying fails the export; the folder the user
    // made stays, empty.
    QDir().mkpath(f.out("mine"));
    FolderExportSources vanishing = f.sources;
    vanishing.assetFile = [&](const QString& id) -> std::optional<QString> {
        return id == "doc1" ? std::optional<QString>(f.out("nowhere.pdf")) : f.assets.pathSync(id);
    };
    result = exportBoardFolder(f.state, "h", f.out("mine"), vanishing);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().contains("nowhere.pdf")) << result.error().toStdString();
    EXPECT_TRUE(QFileInfo(f.out("mine")).isDir());
    EXPECT_EQ(filesUnder(f.out("mine")), QStringList());
}

TEST(FolderExport, ABoardTreeThatLoopsIsWalkedOnce)
{
    Fixture f;
    // Plans gets a card for Home, and "../.." one for Plans: each board is still exported once,
    // the cards linking to the files made for it.
    auto cardFor = [](const QString& id, const QString& boardId) {
        auto node = std::make_shared<Node>();
        node->id = id;
        node->type = NodeType::board;
        node->data = std::make_shared<const NodeData>(BoardData{boardId});
        return NodePtr(node);
    };
    State s = f.state;
    s.nodesByBoard = s.nodesByBoard.set("p", s.nodesByBoard.value("p").pushBack(cardFor("loop", "h")));
    s.nodesByBoard = s.nodesByBoard.set("d", s.nodesByBoard.value("d").pushBack(cardFor("up", "p")));
    auto parent = std::make_shared<Board>(*s.boards.value("h"));
    parent->parentBoardId = "d";
    s.boards = s.boards.set("h", parent);
    const auto result = exportBoardFolder(s, "h", f.out(), f.sources);
    ASSERT_TRUE(result) << result.error().toStdString();
    EXPECT_EQ(result->boards, 6);
    const QJsonArray plans = readJson(f.out("out/Plans/Plans.canvas"))["nodes"].toArray();
    EXPECT_EQ(plans.last().toObject()["file"].toString(), "Home.canvas");
    EXPECT_EQ(followCanvases(f.out(), "Home.canvas").size(), 6);
}

#include "io/import/board_dump.h"
#include "io/import/import_operation.h"

#include "document/board_store.h"
#include "host/local_host_services.h"
#include "io/preview_fixture.h"
#include "persistence/asset_store.h"
#include "richtext/stored_html.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace pinora;

namespace {

ActionContext fixedContext()
{
    auto counter = std::make_shared<int>(0);
    return {QStringLiteral("2026-01-02T03:04:05.000Z"),
            [counter] { return QStringLiteral("id%1").arg(++*counter); }};
}

std::shared_ptr<BoardDump> parsed(const QByteArray& json)
{
    auto dump = BoardDump::parse(json);
    EXPECT_TRUE(dump) << json.toStdString();
    return dump ? *dump : nullptr;
}

std::vector<NodePtr> cardsOf(const ImportResult& r, const QString& boardId)
{
    std::vector<NodePtr> out;
    for (const NodePtr& n : r.bundle.nodesByBoard.value(boardId))
        out.push_back(n);
    return out;
}

QString openedBoard(const NodePtr& n)
{
    if (const auto* b = n->dataAs<BoardData>())
        return b->boardId;
    if (const auto* c = n->dataAs<ColumnData>())
        return c->boardId;
    return {};
}

// A dump of one root board holding the given elements (JSON members, parent filled in).
QByteArray dumpOf(const QByteArray& elements, bool topLevel = false)
{
    return R"({"root":"r","elements":{"r":{"elementType":"BOARD","content":{"title":"R"},"location":{"rootBoard":)" +
           QByteArray(topLevel ? "true" : "false") + "}}" + (elements.isEmpty() ? "" : "," + elements) + "}}";
}

QByteArray element(const char* id, const char* type, const QByteArray& content, double x = 0, double y = 0,
                   const char* parent = "r", const char* section = "CANVAS", double index = 0)
{
    return QStringLiteral(
               R"("%1":{"elementType":"%2","location":{"parentId":"%3","section":"%4","position":{"x":%5,"y":%6,"index":%7}},"content":%8})")
        .arg(id, type, parent, section)
        .arg(x)
        .arg(y)
        .arg(index)
        .arg(QString::fromUtf8(content))
        .toUtf8();
}

const char* noteText = R"({"blocks":[{"text":"hello"}]})";

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(DumpImport, Refusals)
{
    struct Case {
        QByteArray text;
        QString error;
    };
    const Case cases[] = {
        {"{not json", kNotADump},
        {"[1,2]", kNotADump},
        {R"({"root":5,"elements":{}})", kNotADump},
        {R"({"root":"r","elements":[]})", kNotADump},
        {R"({"root":"r","elements":{}})", kNoRootBoard},
        {R"({"root":"r","elements":{"r":{"elementType":"CARD"}}})", kNoRootBoard},
    };
    for (const Case& c : cases) {
        const auto dump = BoardDump::parse(c.text);
        ASSERT_FALSE(dump) << c.text.toStdString();
        EXPECT_EQ(dump.error(), c.error);
    }
    EXPECT_TRUE(looksLikeDump(" \n\t{}"));
    EXPECT_FALSE(looksLikeDump("# {"));
    EXPECT_FALSE(looksLikeDump("   "));
}

TEST(DumpImport, WidthsClonesAndTaskLists)
{
    const QByteArray elements =
        element("wide", "CARD", R"({"width":20,"textContent":)" + QByteArray(noteText) + "}", 0, 0) + "," +
        element("big", "IMAGE", R"({"image":{"large":"big"}})", 0, 10) + "," +
        element("small", "IMAGE", R"({"image":{"large":"small"}})", 0, 20) + "," +
        element("sized", "IMAGE", R"({"width":5,"image":{"large":"zero"}})", 0, 30) + "," +
        element("orig", "CARD",
                R"({"width":30,"background":{"color":"PINK"},"textContent":)" + QByteArray(noteText) + "}",
                50, 50, "elsewhere") +
        "," + element("clone", "CLONE", R"({"linkTo":"orig","width":10})", 0, 40) + "," +
        element("clone-gone", "CLONE", R"({"linkTo":"nothing"})", 0, 41) + "," +
        element("clone-of-image", "CLONE", R"({"linkTo":"big"})", 0, 42) + "," +
        element(
            "heads", "CARD",
            R"({"textContent":{"blocks":[{"type":"header-two","text":"A"},{"type":"header-three","text":"B"}]}})",
            0, 50) +
        "," +
        element(
            "h1", "CARD",
            R"({"autoHeight":true,"minHeight":20,"textContent":{"blocks":[{"type":"header-one","text":"Big"}]}})",
            0, 55) +
        "," + element("list", "TASK_LIST", R"({"title":"Things"})", 0, 60);
    const auto dump = parsed(dumpOf(elements));
    ASSERT_TRUE(dump);
    LoadedImages images;
    images.insert("big", LoadedImage{"a-big", 960, 480});
    images.insert("small", LoadedImage{"a-small", 120, 90});
    images.insert("zero", LoadedImage{"a-zero", 0, 10});
    const ImportResult r = dump->convert(images, fixedContext());
    const auto c = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[0]->width, 240);
    EXPECT_EQ(c[0]->type, NodeType::text);
    EXPECT_EQ(c[1]->width, 336);
    EXPECT_EQ(c[1]->height, 168);
    EXPECT_EQ(c[1]->position, (Point{0, 120}));
    EXPECT_EQ(c[2]->width, 96);
    EXPECT_EQ(c[2]->height, 72);
    EXPECT_EQ(c[3]->width, 60);
    EXPECT_EQ(c[3]->height, 600); // a natural width of 0 counts as 1
    // The clone shows the original's text and colour at its own width.
    EXPECT_EQ(c[4]->width, 120);
    EXPECT_EQ(c[4]->dataAs<TextData>()->html, "<p>hello</p>");
    EXPECT_EQ(c[4]->dataAs<TextData>()->background, "#fbdcd8");
    // Only level-two-and-below headings: a title of size 20; a level-one title 24 with no height.
    EXPECT_EQ(c[5]->type, NodeType::title);
    EXPECT_EQ(c[5]->dataAs<TitleData>()->fontSize, 20);
    EXPECT_EQ(c[5]->dataAs<TitleData>()->html, "<p>A</p><p>B</p>");
    EXPECT_EQ(c[6]->dataAs<TitleData>()->fontSize, 24);
    EXPECT_FALSE(c[6]->height);
    // A task list with a title and no tasks: the title, and 48 lower a to-do with one empty item.
    EXPECT_EQ(c[7]->type, NodeType::title);
    EXPECT_EQ(c[7]->position, (Point{0, 720}));
    EXPECT_EQ(c[7]->dataAs<TitleData>()->fontSize, 18);
    EXPECT_EQ(c[7]->dataAs<TitleData>()->align, "left");
    EXPECT_EQ(c[8]->type, NodeType::todo);
    EXPECT_EQ(c[8]->position, (Point{0, 768}));
    ASSERT_EQ(c[8]->dataAs<TodoData>()->items.size(), 1u);
    EXPECT_EQ(c[8]->dataAs<TodoData>()->items[0].text, "");
    EXPECT_EQ(r.cardCount, 9);
    EXPECT_EQ(r.boardCount, 1);
}

TEST(DumpImport, LinkInformation)
{
    struct Case {
        const char* type;
        QByteArray content;
        QString url;
        std::optional<QString> title, description, siteName;
        QString kind;
        bool picture;
    };
    const Case cases[] = {
        {"FILE", R"({"file":{"url":"u1","filename":"a.pdf","type":"application/pdf","size":3670016}})", "u1",
         "a.pdf", "application/pdf, 3.5 MB", "Milanote file", "page", false},
        {"FILE",
         R"({"file":{"url":"u2","size":200},"image":{"large":"pic"}})",
         "u2",
         {},
         "1 KB",
         "Milanote file",
         "page",
         true},
        {"FILE",
         R"({"file":{"url":"u3","size":1048576,"type":""}})",
         "u3",
         {},
         "1.0 MB",
         "Milanote file",
         "page",
         false},
        {"FILE",
         R"({"file":{"url":"u4","type":"text/plain","size":"big"}})",
         "u4",
         {},
         "text/plain",
         "Milanote file",
         "page",
         false},
        {"LINK",
         R"({"url":"u5","title":"Fallback","image":{"regular":"pic"},"caption":{"blocks":[{"text":" "}]}})",
         "u5",
         "Fallback",
         {},
         {},
         "page",
         true},
        {"LINK",
         R"({"link":{"url":"u6","title":"Own"},"title":"Not this","url":"u-not","mediaType":"VIDEO"})",
         "u6",
         "Own",
         {},
         {},
         "video",
         false},
    };
    QByteArray elements;
    int i = 0;
    for (const Case& c : cases) {
        if (!elements.isEmpty())
            elements += ",";
        elements += element(QByteArray::number(i).constData(), c.type, c.content, 0, i);
        ++i;
    }
    elements += "," + element("no-url", "LINK", R"({"link":{"url":""},"title":"x"})", 0, 99) + "," +
                element("no-file", "FILE", R"({"file":{"filename":"x"}})", 0, 99);
    const auto dump = parsed(dumpOf(elements));
    ASSERT_TRUE(dump);
    LoadedImages images;
    images.insert("pic", LoadedImage{"a-pic", 40, 30});
    const ImportResult r = dump->convert(images, fixedContext());
    const auto cards = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(cards.size(), std::size(cases));
    for (size_t k = 0; k < cards.size(); ++k) {
        const Case& c = cases[k];
        const auto* data = cards[k]->dataAs<UrlData>();
        ASSERT_TRUE(data && data->shownPreview()) << k;
        EXPECT_EQ(data->url, c.url) << k;
        EXPECT_EQ(data->shownPreview()->title, c.title) << k;
        EXPECT_EQ(data->shownPreview()->description, c.description) << k;
        EXPECT_EQ(data->shownPreview()->siteName, c.siteName) << k;
        EXPECT_EQ(data->shownPreview()->kind, c.kind) << k;
        EXPECT_EQ(data->shownPreview()->imageAssetId.has_value(), c.picture) << k;
        EXPECT_EQ(data->shownPreview()->imageWidth, c.picture ? 40 : 0) << k;
    }
}

TEST(DumpImport, UnsortedColumnBesideTheCanvasCards)
{
    const QByteArray elements =
        element("a", "CARD", R"({"width":28.3333,"textContent":)" + QByteArray(noteText) + "}", 55, 4) + "," +
        element("b", "CARD", R"({"width":10,"textContent":)" + QByteArray(noteText) + "}", -10, -2) + "," +
        element("l1", "CARD", R"({"textContent":{"blocks":[{"text":"second"}]}})", 0, 0, "r", "INBOX", 5) +
        "," + element("l0", "CARD", R"({"textContent":{"blocks":[{"text":"first"}]}})", 0, 0, "r", "INBOX") +
        "," + element("lb", "BOARD", R"({"title":"skipped"})", 0, 0, "r", "INBOX", 1);
    const auto dump = parsed(dumpOf(elements));
    ASSERT_TRUE(dump);
    const ImportResult r = dump->convert({}, fixedContext());
    const auto c = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(c.size(), 3u);
    const NodePtr column = c[2];
    EXPECT_EQ(column->type, NodeType::column);
    EXPECT_EQ(column->position, (Point{1048, -24})); // right edge 660 + 340 = 1000
    EXPECT_EQ(column->width, 408);
    const BoardPtr unsorted = r.bundle.boards.value(openedBoard(column));
    ASSERT_TRUE(unsorted);
    EXPECT_EQ(unsorted->name, "Unsorted");
    EXPECT_TRUE(unsorted->isColumn());
    EXPECT_EQ(unsorted->parentBoardId, r.rootBoardId);
    const auto listed = cardsOf(r, unsorted->id);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->dataAs<TextData>()->html, "<p>first</p>");
    EXPECT_EQ(listed[0]->width, 384);
    EXPECT_EQ(listed[0]->position, (Point{0, 0}));
    EXPECT_EQ(r.boardCount, 1); // the column board is not counted
    EXPECT_EQ(r.cardCount, 5);
    EXPECT_EQ(r.bundle.viewports.value(*r.rootBoardId), (Viewport{112 + 120, 72 + 24, 1}));
}

// List elements that make nothing (an unknown type here) make no "Unsorted" column either.
TEST(DumpImport, AListOfUnknownElementsMakesNoColumn)
{
    const QByteArray elements =
        element("a", "CARD", R"({"textContent":)" + QByteArray(noteText) + "}", 10, 10) + "," +
        element("w", "WIDGET", R"({"anything":1})", 0, 0, "r", "INBOX");
    const auto dump = parsed(dumpOf(elements));
    ASSERT_TRUE(dump);
    const ImportResult r = dump->convert({}, fixedContext());
    const auto c = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->type, NodeType::text);
    EXPECT_EQ(r.bundle.boards.size(), 1u);
    EXPECT_EQ(r.cardCount, 1);
}

TEST(DumpImport, TopLevelRootGoesStraightOnTheBoard)
{
    const QByteArray elements =
        element("a", "CARD", R"({"textContent":)" + QByteArray(noteText) + "}", 10, 10) + "," +
        element("sub", "BOARD", R"({"title":"Sub"})", 30, 10) + "," +
        element("inner", "CARD", R"({"textContent":)" + QByteArray(noteText) + "}", 0, 0, "sub");
    const auto dump = parsed(dumpOf(elements, true));
    ASSERT_TRUE(dump);
    const ImportResult r = dump->convert({}, fixedContext());
    EXPECT_FALSE(r.rootBoardId);
    ASSERT_EQ(r.bundle.nodes.size(), 2u);
    EXPECT_EQ(r.bundle.nodes[0]->position, (Point{120, 120}));
    EXPECT_EQ(r.bundle.boards.size(), 1u); // only Sub
    EXPECT_EQ(r.boardCount, 1);
    EXPECT_EQ(r.cardCount, 3);
    const BoardPtr sub = r.bundle.boards.value(openedBoard(r.bundle.nodes[1]));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->color, "#a97cf6");

    // Inserted without a point: the cards keep their positions and the view moves onto them.
    State initial = initialState(liveContext());
    BoardStore store(initial);
    const QString home = store.state().currentBoardId;
    const QString notice = insertImportResult(store, home, r, {500, 500});
    EXPECT_EQ(notice, "Imported 1 boards, 3 cards");
    ASSERT_EQ(store.state().nodesByBoard.value(home).size(), 2u);
    EXPECT_EQ(store.state().nodesByBoard.value(home)[0]->position, (Point{120, 120}));
    EXPECT_EQ(store.state().viewportByBoard.value(home), (Viewport{112 - 120, 72 - 120, 1}));
    EXPECT_EQ(store.state().boards.value(sub->id)->parentBoardId, home);
    EXPECT_EQ(store.state().currentBoardId, home);
    store.undo();
    EXPECT_TRUE(store.state().nodesByBoard.value(home).empty());
    EXPECT_FALSE(store.state().boards.contains(sub->id));
}

TEST(DumpImport, OtherRootOpensItsBoard)
{
    const auto dump = parsed(dumpOf(element("a", "CARD", R"({"textContent":)" + QByteArray(noteText) + "}")));
    ASSERT_TRUE(dump);
    const ImportResult r = dump->convert({}, fixedContext());
    ASSERT_TRUE(r.rootBoardId);
    ASSERT_EQ(r.bundle.nodes.size(), 1u);
    EXPECT_EQ(r.bundle.nodes[0]->width, 118);
    EXPECT_EQ(r.bundle.nodes[0]->height, 90);
    BoardStore store(initialState(liveContext()));
    const QString home = store.state().currentBoardId;
    EXPECT_EQ(insertImportResult(store, home, r, {1000, 400}), "Imported 1 boards, 1 cards");
    EXPECT_EQ(store.state().nodesByBoard.value(home)[0]->position, (Point{1000 - 59, 400 - 45}));
    EXPECT_EQ(store.state().currentBoardId, *r.rootBoardId);
}

TEST(DumpImport, CyclesSelfHoldingAndDeepNestingEnd)
{
    // The root sits on its own child board, a board holds itself, and a chain of 1000 boards.
    QByteArray elements = element("child", "BOARD", R"({"title":"Child"})", 0, 0) + "," +
                          element("self", "BOARD", R"({"title":"Self"})", 0, 0, "self");
    QByteArray text = dumpOf(elements);
    text.replace(R"("location":{"rootBoard":false})",
                 R"("location":{"rootBoard":false,"parentId":"child","section":"CANVAS"})");
    for (int i = 0; i < 1000; ++i) {
        const QByteArray id = "deep" + QByteArray::number(i);
        const QByteArray parent = i == 0 ? QByteArray("r") : "deep" + QByteArray::number(i - 1);
        text.insert(text.size() - 2, "," + element(id.constData(), "BOARD", "{}", 0, 0, parent.constData()));
    }
    const auto dump = parsed(text);
    ASSERT_TRUE(dump);
    const ImportResult r = dump->convert({}, fixedContext());
    const auto rootCards = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(rootCards.size(), 2u); // child and deep0; "self" is nobody's child but its own
    EXPECT_TRUE(cardsOf(r, openedBoard(rootCards[0])).empty()); // the root it holds is not imported again
    EXPECT_EQ(cardsOf(r, openedBoard(rootCards[1])).size(), 1u);
    EXPECT_EQ(r.boardCount, 2 + kMaxBoardDepth);
    EXPECT_TRUE(r.deepBoardsLeftOut);
    EXPECT_EQ(importNotice(r),
              QStringLiteral("Imported %1 boards, %2 cards; boards nested more than 200 levels "
                             "deep were left out")
                  .arg(r.boardCount)
                  .arg(r.cardCount));
    EXPECT_FALSE(parsed(dumpOf(elements))->convert({}, fixedContext()).deepBoardsLeftOut);
}

TEST(DumpImport, OutlandishNumbersAndMarkupStayWithinTheDocumentForm)
{
    // Coordinates and sizes no canvas can hold, and note text that stored HTML writes otherwise.
    const auto dump = parsed(dumpOf(element(
        "far", "CARD", R"({"width":1e308,"textContent":{"blocks":[{"text":"say \"hi\"\u0001 & go"}]}})",
        1e308, -1e308)));
    ASSERT_TRUE(dump);
    const ImportResult r = dump->convert({}, fixedContext());
    ASSERT_TRUE(r.rootBoardId);
    const auto cards = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(cards.size(), 1u);
    const Node& note = *cards.front();
    EXPECT_TRUE(std::isfinite(note.position.x) && std::isfinite(note.position.y) &&
                std::isfinite(*note.width))
        << note.position.x << " " << note.position.y << " " << *note.width;
    const QString html = note.dataAs<TextData>()->html;
    EXPECT_EQ(normalizeNoteHtml(html), html);
    EXPECT_TRUE(html.startsWith(QLatin1String(R"(<p>say "hi")"))) << html.toStdString();
}

TEST(DumpImport, DataAddresses)
{
    const QByteArray bytes = png(3, 2);
    const QString base64 = "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
    const auto decoded = decodeDataAddress(base64, 1000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->mediaType, "image/png");
    EXPECT_EQ(decoded->bytes, bytes);
    EXPECT_EQ(decodeDataAddress("data:,a%20b", 100)->bytes, "a b");
    EXPECT_EQ(decodeDataAddress("data:,a%20b", 100)->mediaType, "text/plain");
    EXPECT_EQ(decodeDataAddress(base64, bytes.size() - 1).error(), "Picture too large");
    EXPECT_EQ(decodeDataAddress("data:image/png;base64,@@@@", 100).error(), "Malformed data address");
    EXPECT_EQ(decodeDataAddress("data:image/png;base64", 100).error(), "Malformed data address");
    // Far too long is refused before decoding.
    EXPECT_EQ(decodeDataAddress("data:;base64," + QString(4001, 'A'), 1000).error(), "Picture too large");
}

namespace {

struct FixtureRun : test::PreviewFixture {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    AssetStore assets{host};
    QStringList statuses;

    FixtureRun()
    {
        host.mkdir("assets", true);
        names["img.example"] = {QHostAddress("93.184.216.35")};
        test::Answer photo;
        photo.headers = {{"Content-Type", "image/png"}};
        photo.body = png(960, 600);
        server.route("img.example", "/photo.png", photo);
    }

    std::optional<ImportOutcome> run(const QByteArray& text)
    {
        ImportServices services{&assets, network(), fixedContext};
        return test::awaitResult<ImportOutcome>([&](std::function<void(ImportOutcome)> done) {
            runImport(
                text, services, [this](QString s) { statuses << s; }, std::move(done));
        });
    }
};

} // namespace

TEST(DumpImport, FixtureThroughTheWholeRun)
{
    FixtureRun f;
    test::LogCapture log;
    const auto outcome = f.run(test::readFile(PINORA_TEST_DATA "/import/dump.json"));
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(*outcome) << outcome->error().toStdString();
    const ImportResult& r = **outcome;
    EXPECT_EQ(f.statuses.first(), "Reading export…");
    EXPECT_EQ(f.statuses.last(), "Fetching images 6/6");
    EXPECT_EQ(r.failedImages, 2); // missing.png and icon.png
    EXPECT_FALSE(f.server.served("img.example", "/elsewhere.png"));
    EXPECT_EQ(importNotice(r), "Imported 2 boards, 20 cards; 2 images could not be fetched");

    const BoardPtr root = r.bundle.boards.value(*r.rootBoardId);
    EXPECT_EQ(root->name, "Trip");
    EXPECT_EQ(root->color, "#112233");
    const auto c = cardsOf(r, root->id);
    struct Expect {
        NodeType type;
        Point at;
        double width;
        std::optional<double> height;
    };
    const Expect expected[] = {
        {NodeType::frame, {0, 1200}, 240, 120}, {NodeType::image, {360, 1200}, 120, 60},
        {NodeType::title, {720, 0}, 336, {}},   {NodeType::todo, {720, 48}, 336, {}},
        {NodeType::todo, {1080, 0}, 336, {}},   {NodeType::board, {1440, 0}, 118, 90},
        {NodeType::title, {120, 60}, 240, 120}, {NodeType::text, {0, 240}, 336, {}},
        {NodeType::text, {480, 240}, 120, {}},  {NodeType::column, {1080, 240}, 360, {}},
        {NodeType::image, {342, 282}, 156, 96}, {NodeType::image, {0, 480}, 336, 210},
        {NodeType::image, {360, 480}, 96, 64},  {NodeType::url, {0, 840}, 336, {}},
        {NodeType::url, {360, 840}, 336, {}},   {NodeType::column, {1606, 0}, 408, {}},
    };
    ASSERT_EQ(c.size(), std::size(expected));
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i]->type, expected[i].type) << i;
        EXPECT_EQ(c[i]->position, expected[i].at) << i;
        EXPECT_EQ(c[i]->width, expected[i].width) << i;
        EXPECT_EQ(c[i]->height, expected[i].height) << i;
    }
    EXPECT_EQ(c[0]->dataAs<FrameData>()->color, "#3a6df2");
    EXPECT_TRUE(c[1]->dataAs<ImageData>()->transparent);
    EXPECT_TRUE(c[1]->dataAs<ImageData>()->assetId);
    EXPECT_TRUE(c[10]->dataAs<ImageData>()->transparent);
    const auto* title = c[6]->dataAs<TitleData>();
    EXPECT_EQ(title->html, "<p>Plan</p>");
    EXPECT_EQ(title->align, "center");
    EXPECT_EQ(title->background, "#f6d55c");
    EXPECT_EQ(c[7]->dataAs<TextData>()->html, "<p>Pack <strong>light</strong></p>");
    EXPECT_EQ(c[8]->dataAs<TextData>()->background, "#e1f2d1");
    const auto& tasks = c[3]->dataAs<TodoData>()->items;
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].text, "Passport");
    EXPECT_FALSE(tasks[0].done);
    EXPECT_TRUE(tasks[1].done);
    EXPECT_EQ(c[4]->dataAs<TodoData>()->items.size(), 1u);
    EXPECT_EQ(c[11]->dataAs<ImageData>()->naturalWidth, 960);
    EXPECT_EQ(c[12]->dataAs<ImageData>()->naturalWidth, 120);

    const auto& link = *c[13]->dataAs<UrlData>();
    EXPECT_EQ(link.url, "https://site.example/a");
    ASSERT_TRUE(link.shownPreview());
    EXPECT_EQ(link.shownPreview()->title, "A site");
    EXPECT_EQ(link.shownPreview()->description, "About\nthe site");
    EXPECT_EQ(link.shownPreview()->siteName, "Site");
    EXPECT_EQ(link.shownPreview()->kind, "video");
    EXPECT_EQ(link.shownPreview()->imageAssetId, c[11]->dataAs<ImageData>()->assetId);
    EXPECT_EQ(link.shownPreview()->imageWidth, 960);
    EXPECT_FALSE(link.shownPreview()->faviconAssetId);
    EXPECT_EQ(link.shownPreview()->fetchedAt, "2026-01-02T03:04:05.000Z");
    const auto& file = *c[14]->dataAs<UrlData>()->shownPreview();
    EXPECT_EQ(file.title, "r.pdf");
    EXPECT_EQ(file.description, "application/pdf, 3.5 MB");
    EXPECT_EQ(file.siteName, "Milanote file");
    EXPECT_FALSE(file.imageAssetId);

    const BoardPtr ideas = r.bundle.boards.value(openedBoard(c[9]));
    EXPECT_EQ(ideas->name, "Ideas");
    EXPECT_EQ(ideas->parentBoardId, root->id);
    const auto inColumn = cardsOf(r, ideas->id);
    ASSERT_EQ(inColumn.size(), 1u);
    EXPECT_EQ(inColumn[0]->width, 336);

    const BoardPtr nested = r.bundle.boards.value(openedBoard(c[5]));
    EXPECT_EQ(nested->name, "Untitled board");
    EXPECT_EQ(nested->color, "#a97cf6");
    EXPECT_EQ(cardsOf(r, nested->id).size(), 1u); // the root it holds is not imported again
    EXPECT_EQ(r.bundle.viewports.value(nested->id), (Viewport{136, 36, 1}));

    const auto unsorted = cardsOf(r, openedBoard(c[15]));
    ASSERT_EQ(unsorted.size(), 2u);
    EXPECT_EQ(unsorted[0]->dataAs<TextData>()->html, "<ul><li><p>first</p></li></ul>");
    EXPECT_EQ(unsorted[1]->dataAs<UrlData>()->shownPreview()->title, "Listed");
}

TEST(DumpImport, RunRefusalsOversizedDataAndByteOrderMark)
{
    FixtureRun f;
    test::LogCapture log;
    const auto refused = f.run("  {\"root\":\"x\",\"elements\":{}}");
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error(), kNoRootBoard);
    EXPECT_EQ(f.statuses.last(), "Import failed");
    EXPECT_TRUE(log.contains("[pinora] import failed The dump has no root board"));

    const QByteArray huge = "data:image/png;base64," + QByteArray(int(pictureSizeCap / 3 * 4 + 8), 'A');
    const auto outcome = f.run(dumpOf(element("i", "IMAGE", R"({"image":{"large":")" + huge + "\"}}")));
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->failedImages, 1);
    EXPECT_TRUE(cardsOf(**outcome, *(*outcome)->rootBoardId).empty());
    EXPECT_TRUE(log.contains("[pinora] could not import asset data:image/png;base64,AAAA"));
    EXPECT_TRUE(log.contains("Picture too large"));

    // A byte-order mark before the "{" still makes a dump.
    const auto marked =
        f.run("\xEF\xBB\xBF" + dumpOf(element("n", "CARD", R"({"textContent":{"blocks":[{"text":"x"}]}})")));
    ASSERT_TRUE(marked && *marked);
    EXPECT_EQ((*marked)->cardCount, 1);
}

#include "common/test_util.h"
#include "document/board_store.h"
#include "document/document_json.h"
#include "host/local_host_services.h"
#include "persistence/board_document.h"
#include "persistence/coalescing_writer.h"
#include "persistence/data_folder_store.h"
#include "richtext/stored_html.h"
#include "support/json.h"

#include <rapidjson/pointer.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

ActionContext fixedContext()
{
    auto counter = std::make_shared<int>(0);
    return {QStringLiteral("2024-03-05T09:07:01.250Z"),
            [counter] { return QStringLiteral("new-%1").arg(++*counter); }};
}

// One start of the program on a data folder: the folder opened, a store made and loaded.
struct Start {
    explicit Start(const QString& data)
        : host({{BaseDirectory::AppData, data}, {BaseDirectory::AppLocalData, data}}), folder(host)
    {
        EXPECT_TRUE(folder.open().has_value());
        persistence = std::make_unique<BoardPersistence>(store, folder, writer, &plainTextToNoteHtml);
    }
    // Hands pending documents to the folder and waits for the files.
    void flush()
    {
        writer.writePending();
        folder.waitForIdle();
    }
    LocalHostServices host;
    DataFolderStore folder;
    CoalescingWriter writer{folder};
    BoardStore store{initialState(fixedContext()), fixedContext};
    std::unique_ptr<BoardPersistence> persistence;
};

struct Folder {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");
    Folder() { QDir().mkpath(data); }
    QString board() const { return data + "/board.json"; }
    void store(const QByteArray& text) const { writeFile(board(), text); }
    QStringList copies() const { return QDir(data).entryList({"board.*-*.json"}, QDir::Files); }
};

rapidjson::Document parsed(const QByteArray& text)
{
    auto doc = json::parse(text);
    EXPECT_TRUE(doc) << text.toStdString();
    return doc ? std::move(*doc) : rapidjson::Document();
}

// The compact JSON at a pointer in the document, or "(none)".
QByteArray at(const rapidjson::Document& doc, const char* pointer)
{
    const rapidjson::Value* v = rapidjson::Pointer(pointer).Get(doc);
    return v ? json::toCompact(*v) : QByteArray("(none)");
}

QByteArray savedForm(const State& s)
{
    return boardDocumentJson(s);
}

const char* const kBoards =
    R"("boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"}})";

} // namespace

TEST(BoardDocument, MigratesStoredVersions)
{
    struct Case {
        const char* name;
        QByteArray stored;
        std::vector<std::pair<const char*, QByteArray>> expected; // pointer into the saved form
        bool rewritten;
    };
    auto doc = [](const char* cards, double version, const char* more = R"(,"recentBoardIds":["h"])") {
        return QByteArray(R"({"state":{)") + kBoards + R"(,"nodesByBoard":{"h":[)" + cards +
               R"(]},"rootBoardId":"h","currentBoardId":"h")" + more + R"(},"version":)" +
               QByteArray::number(version) + "}";
    };
    auto card = [](const char* type, const char* data) {
        return QByteArray(R"({"id":"c","type":")") + type +
               R"(","position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t","data":)" + data + "}";
    };
    const QByteArray colorBoards =
        QByteArray(
            R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"},)"
            R"("a":{"id":"a","name":"A","parentBoardId":"h","createdAt":"t","updatedAt":"t"},)"
            R"("b":{"id":"b","name":"B","parentBoardId":"h","createdAt":"t","updatedAt":"t"},)"
            R"("c":{"id":"c","name":"C","parentBoardId":"h","createdAt":"t","updatedAt":"t"},)"
            R"("d":{"id":"d","name":"D","parentBoardId":"a","createdAt":"t","updatedAt":"t","color":"#9bd66d"},)"
            R"("e":{"id":"e","name":"E","parentBoardId":"a","createdAt":"t","updatedAt":"t"}},)"
            R"("nodesByBoard":{"h":[)") +
        card("board", R"({"boardId":"a"})") + "," + card("board", R"({"boardId":"b"})") + "," +
        card("board", R"({"boardId":"c"})") + R"(],"a":[)" + card("board", R"({"boardId":"d"})") + "," +
        card("board", R"({"boardId":"e"})") +
        R"(],"b":[],"c":[],"d":[],"e":[]},"rootBoardId":"h","currentBoardId":"h","recentBoardIds":[]},"version":2})";

    const Case cases[] = {
        {"version 3 note text becomes html",
         doc(card("text", R"({"text":"Buy milk","fontSize":18,"background":null})"), 3),
         {{"/state/nodesByBoard/h/0/data", R"({"html":"<p>Buy milk</p>","fontSize":18,"background":null})"}},
         true},
        {"version 1 note gets its style and html",
         doc(card("text", R"({"text":"  a\n<b \n\nc "})"), 1),
         {{"/state/nodesByBoard/h/0/data",
           R"({"html":"<p>a</p><p>&lt;b</p><p></p><p>c</p>","fontSize":15,"background":null})"}},
         true},
        {"a note text that is not text stays",
         doc(card("text", R"({"text":5,"html":"<p>x</p>"})"), 3),
         {{"/state/nodesByBoard/h/0/data/text", "5"}, {"/state/nodesByBoard/h/0/data/html", R"("<p>x</p>")"}},
         true},
        {"version 4 title text becomes html with colour null",
         doc(card("title", R"({"text":"X","fontSize":24,"align":"left"})"), 4),
         {{"/state/nodesByBoard/h/0/data/html", R"("<p>X</p>")"},
          {"/state/nodesByBoard/h/0/data/color", "null"},
          {"/state/nodesByBoard/h/0/data/text", "(none)"}},
         true},
        {"version 4 title keeps its html and colour",
         doc(card("title", R"({"html":"<p><strong>Y</strong></p>","color":"#ffffff"})"), 4),
         {{"/state/nodesByBoard/h/0/data/html", R"("<p><strong>Y</strong></p>")"},
          {"/state/nodesByBoard/h/0/data/color", R"("#ffffff")"}},
         true},
        {"version 2 boards get colours per list in card order",
         colorBoards,
         {{"/state/boards/a/color", R"("#a97cf6")"},
          {"/state/boards/b/color", R"("#9bd66d")"},
          {"/state/boards/c/color", R"("#f6d55c")"},
          {"/state/boards/d/color", R"("#9bd66d")"},
          {"/state/boards/e/color", R"("#a97cf6")"},
          {"/state/boards/h/color", "(none)"}},
         true},
        {"version 5 without recent boards gets an empty list",
         doc("", 5, ""),
         {{"/state/recentBoardIds", "[]"}},
         true},
        {"version 7 passes unchanged and is saved as 6",
         doc(card("text", R"({"html":"<p>n</p>","fontSize":15,"background":null,"text":"old"})"), 7),
         {{"/state/nodesByBoard/h/0/data/text", R"("old")"}, {"/version", "6"}},
         true},
        {"version 6 is taken as it is",
         doc(card("text", R"({"html":"","fontSize":15,"background":null})"), 6),
         {{"/state/recentBoardIds", R"(["h"])"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        folder.store(c.stored);
        Start start(folder.data);
        EXPECT_FALSE(start.persistence->load().damaged())
            << (start.persistence->load().problems + start.persistence->load().repairs)
                   .join("; ")
                   .toStdString();
        EXPECT_EQ(start.writer.hasPending(), c.rewritten);
        start.flush();
        const QByteArray file = readFile(folder.board());
        if (c.rewritten)
            EXPECT_EQ(at(parsed(file), "/version"), "6");
        else
            EXPECT_EQ(file, c.stored) << "a current document is not rewritten until the first change";
        const rapidjson::Document saved = parsed(savedForm(start.store.state()));
        for (const auto& [pointer, expected] : c.expected)
            EXPECT_EQ(at(saved, pointer), expected) << pointer;
    }
}

TEST(BoardDocument, RoundTripKeepsWhatThisVersionDoesNotKnow)
{
    Folder folder;
    const QByteArray stored =
        QByteArray(R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,)"
                   R"("createdAt":"t","updatedAt":"t","emoji":"🏠"}},"nodesByBoard":{"h":[)") +
        R"({"id":"a","type":"todo","position":{"x":1.5,"y":2},"createdAt":"t","updatedAt":"t","selected":true,)"
        R"("dragging":true,"measured":{"width":3,"height":4},"tags":["x"],"data":{"items":[{"id":"i","text":"t",)"
        R"("done":false,"due":"2030-01-01"}],"sortBy":"due"}},)"
        R"({"id":"s","type":"sticker","position":{"x":0,"y":0},"data":{"glyph":"*"}},)"
        R"({"id":"u","type":"url","position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t","data":{"url":"https://e.com",)"
        R"("preview":{"title":null,"description":null,"siteName":null,"kind":"page","imageAssetId":null,"imageWidth":0,)"
        R"("imageHeight":0,"faviconAssetId":null,"fetchedAt":"t","lang":"en"}}}]},)"
        R"("rootBoardId":"h","currentBoardId":"h","viewportByBoard":{},"recentBoardIds":["h"],"theme":{"dark":true}},)"
        R"("version":6,"writtenBy":"Pinora 9"})";
    folder.store(stored);
    {
        Start start(folder.data);
        EXPECT_FALSE(start.persistence->load().damaged());
        start.store.renameBoard(QStringLiteral("h"), QStringLiteral("House"));
        start.flush();
    }
    const rapidjson::Document saved = parsed(readFile(folder.board()));
    const std::pair<const char*, QByteArray> expected[] = {
        {"/writtenBy", R"("Pinora 9")"},
        {"/state/theme", R"({"dark":true})"},
        {"/state/boards/h/name", R"("House")"},
        {"/state/boards/h/emoji", R"("🏠")"},
        {"/state/nodesByBoard/h/0/tags", R"(["x"])"},
        {"/state/nodesByBoard/h/0/data/sortBy", R"("due")"},
        {"/state/nodesByBoard/h/0/data/items/0/due", R"("2030-01-01")"},
        {"/state/nodesByBoard/h/0/position", R"({"x":1.5,"y":2})"},
        {"/state/nodesByBoard/h/0/selected", "(none)"},
        {"/state/nodesByBoard/h/0/dragging", "(none)"},
        {"/state/nodesByBoard/h/0/measured", "(none)"},
        {"/state/nodesByBoard/h/1",
         R"({"id":"s","type":"sticker","position":{"x":0,"y":0},"data":{"glyph":"*"}})"},
        {"/state/nodesByBoard/h/2/data/preview/lang", R"("en")"},
    };
    for (const auto& [pointer, value] : expected)
        EXPECT_EQ(at(saved, pointer), value) << pointer;

    // The saved fields come in their fixed order.
    QStringList order;
    for (const auto& m : saved["state"].GetObject())
        order << json::str(m.name);
    EXPECT_EQ(order, (QStringList{"boards", "nodesByBoard", "rootBoardId", "currentBoardId",
                                  "viewportByBoard", "recentBoardIds", "theme"}));
}

TEST(BoardDocument, SavesEveryChangeThroughTheWriter)
{
    Folder folder;
    Start start(folder.data);
    EXPECT_EQ(start.persistence->load().outcome, BoardLoad::Outcome::empty);
    EXPECT_FALSE(start.writer.hasPending()) << "nothing is written before the first change";
    const QString home = start.store.state().rootBoardId;
    const QString id = start.store.addNode(home, NodeType::text, {100.4, 50});
    start.store.selectNodes(home, {id});
    start.flush();
    const rapidjson::Document saved = parsed(readFile(folder.board()));
    EXPECT_EQ(at(saved, "/version"), "6");
    const QByteArray path = "/state/nodesByBoard/" + home.toUtf8() + "/0";
    EXPECT_EQ(at(saved, path + "/position"), R"({"x":-30,"y":34})");
    EXPECT_EQ(at(saved, path + "/selected"), "(none)");
    EXPECT_EQ(at(saved, path + "/height"), "(none)");

    // The next start reads back what was saved, without a copy or a notice.
    Start again(folder.data);
    EXPECT_EQ(again.persistence->load().outcome, BoardLoad::Outcome::loaded);
    EXPECT_TRUE(again.store.state().nodesByBoard.value(home).size() == 1);
    EXPECT_FALSE(again.persistence->takeNotice());
    EXPECT_TRUE(folder.copies().isEmpty());
}

TEST(BoardDocument, ADamagedFileIsKeptAsACopyAndTheUserToldOnce)
{
    struct Case {
        const char* name;
        QByteArray stored;
        bool refused; // the store starts from the initial state
        std::function<void(const State&)> check;
    };
    const QByteArray columnBoards = QByteArray(
        R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"},)"
        R"("k":{"id":"k","name":"K","parentBoardId":"h","createdAt":"t","updatedAt":"t","layout":"column"}},)"
        R"("nodesByBoard":{"h":[{"id":"c","type":"column","position":{"x":0,"y":0},"createdAt":"t",)"
        R"("updatedAt":"t","data":{"boardId":"k"}},{"id":"b","type":"board","position":{"x":0,"y":0},)"
        R"("createdAt":"t","updatedAt":"t","data":{"boardId":"gone"}},{"id":"n","type":"text","position":)"
        R"({"x":"left","y":0},"createdAt":"t","updatedAt":"t","data":{"html":"<p>kept</p>","fontSize":"big"}}],)"
        R"("k":[]},"rootBoardId":"h","currentBoardId":"k","recentBoardIds":["k","h"]},"version":6})");
    // Nested 100,000 deep: once enough to overflow the stack of any recursive reader.
    const QByteArray deep = nestedJson(100'000);
    const QByteArray deepCard = QByteArray(R"({"state":{)") + kBoards +
                                R"(,"nodesByBoard":{"h":[{"id":"n","type":"text","position":{"x":0,"y":0},)"
                                R"("createdAt":"t","updatedAt":"t","data":{"html":"","extra":)" +
                                deep + R"(}}]},"rootBoardId":"h","currentBoardId":"h"},"version":)";
    // A number beyond the range of doubles in a card: neither reader may guess a value for it.
    const QByteArray farCard =
        QByteArray(R"({"state":{)") + kBoards +
        R"(,"nodesByBoard":{"h":[{"id":"n","type":"text","position":{"x":2)" + QByteArray(150, '0') +
        R"(e300,"y":0},"createdAt":"t","updatedAt":"t",)"
        R"("data":{"html":""}}]},"rootBoardId":"h","currentBoardId":"h"},"version":6})";
    const Case cases[] = {
        {"not JSON", "{\"state\": {", true, {}},
        {"a number beyond the doubles", farCard, true, {}},
        {"nested deeply as a whole", deep, true, {}},
        {"nested deeply in its state", R"({"state":{"boards":)" + deep + R"(},"version":6})", true, {}},
        {"nested deeply in a card, current version", deepCard + "6}", true, {}},
        {"nested deeply in a card, version to migrate", deepCard + "3}", true, {}},
        {"no state", R"({"version":6})", true, {}},
        {"state of the wrong type", R"({"state":[],"version":6})", true, {}},
        {"no root board",
         R"({"state":{"boards":{},"nodesByBoard":{},"rootBoardId":"x"},"version":6})",
         true,
         {}},
        // The root is lost: the board no card opens takes its place, not the first by name.
        {"a lost root",
         R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"},)"
         R"("b":{"id":"b","name":"B","createdAt":"t","updatedAt":"t"}},"nodesByBoard":{"h":[{"id":"c",)"
         R"("type":"board","position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t","data":{"boardId":"b"}}],)"
         R"("b":[]},"rootBoardId":"gone","currentBoardId":"b"},"version":6})",
         false,
         [](const State& s) {
             EXPECT_EQ(s.rootBoardId, "h");
             EXPECT_EQ(s.currentBoardId, "b");
             EXPECT_EQ(s.boards.value("b")->parentBoardId, "h");
         }},
        {"a root that is a column",
         R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t",)"
         R"("layout":"column"}},"nodesByBoard":{"h":[]},"rootBoardId":"h","currentBoardId":"h"},"version":6})",
         false,
         [](const State& s) {
             EXPECT_EQ(s.currentBoardId, "h");
             EXPECT_FALSE(s.boards.value("h")->isColumn());
         }},
        {"wrong types, a column as current board, a card opening nothing", columnBoards, false,
         [](const State& s) {
             EXPECT_EQ(s.currentBoardId, "h");
             EXPECT_EQ(s.recentBoardIds, QStringList{"h"});
             ASSERT_TRUE(s.boards.contains("gone"));
             EXPECT_EQ(s.boards.value("gone")->parentBoardId, "h");
             const NodePtr note = s.nodesByBoard.value("h")[2];
             EXPECT_EQ(note->position, (Point{0, 0}));
             EXPECT_EQ(note->dataAs<TextData>()->html, "<p>kept</p>");
             EXPECT_EQ(note->dataAs<TextData>()->fontSize, 15);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        folder.store(c.stored);
        {
            LogCapture log;
            Start start(folder.data);
            const BoardLoad& load = start.persistence->load();
            EXPECT_TRUE(load.damaged());
            EXPECT_EQ(load.outcome == BoardLoad::Outcome::refused, c.refused);
            if (c.refused) {
                EXPECT_EQ(start.store.state().boards.value(start.store.state().rootBoardId)->name, "Home");
            }
            if (c.check)
                c.check(start.store.state());
            ASSERT_EQ(folder.copies().size(), 1);
            EXPECT_EQ(readFile(folder.data + "/" + folder.copies().first()), c.stored);
            const auto notice = start.persistence->takeNotice();
            ASSERT_TRUE(notice);
            EXPECT_TRUE(notice->contains(folder.copies().first()));
            EXPECT_FALSE(start.persistence->takeNotice());
            EXPECT_TRUE(log.contains("[pinora] could not read")) << log.lines().join("\n").toStdString();
            EXPECT_FALSE(start.writer.hasPending()) << "the damaged file stays until the first change";
        }
        // Starting again on the same file keeps no second copy and says nothing.
        Start again(folder.data);
        EXPECT_EQ(folder.copies().size(), 1);
        EXPECT_FALSE(again.persistence->takeNotice());
        // The first change replaces the damaged file; the copy stays.
        again.store.renameBoard(again.store.state().rootBoardId, QStringLiteral("Fresh"));
        again.flush();
        EXPECT_EQ(at(parsed(readFile(folder.board())), "/version"), "6");
        EXPECT_EQ(folder.copies().size(), 1);
    }
}

TEST(BoardDocument, ANewerDocumentIsKeptAsACopyBeforeItIsRewritten)
{
    Folder folder;
    const QByteArray stored =
        QByteArray(R"({"state":{)") + kBoards +
        R"(,"nodesByBoard":{"h":[]},"rootBoardId":"h","currentBoardId":"h","recentBoardIds":[]},"version":7})";
    folder.store(stored);
    Start start(folder.data);
    EXPECT_FALSE(start.persistence->load().damaged());
    EXPECT_FALSE(start.persistence->takeNotice());
    ASSERT_EQ(folder.copies().size(), 1);
    EXPECT_TRUE(folder.copies().first().startsWith("board.newer-"));
    start.flush();
    EXPECT_EQ(at(parsed(readFile(folder.board())), "/version"), "6");
}

TEST(BoardDocument, ADamagedFileThatCannotBeCopiedIsNeverOverwritten)
{
    // The real services, except that no copy can be written beside board.json.
    struct NoCopies : LocalHostServices {
        using LocalHostServices::LocalHostServices;
        HostResult<void> writeFile(const QString& path, const QByteArray& bytes,
                                   BaseDirectory base = BaseDirectory::AppData) override
        {
            if (path.startsWith("board.damaged-"))
                return std::unexpected(QStringLiteral("disk full"));
            return LocalHostServices::writeFile(path, bytes, base);
        }
    };
    Folder folder;
    folder.store("{ not json");
    NoCopies host({{BaseDirectory::AppData, folder.data}, {BaseDirectory::AppLocalData, folder.data}});
    DataFolderStore data(host);
    ASSERT_TRUE(data.open());
    CoalescingWriter writer(data);
    BoardStore store(initialState(fixedContext()), fixedContext);
    LogCapture log;
    BoardPersistence persistence(store, data, writer, &plainTextToNoteHtml);
    EXPECT_FALSE(persistence.saving());
    EXPECT_TRUE(persistence.takeNotice());
    EXPECT_TRUE(log.contains("[pinora] could not keep a copy of the board document"));
    store.renameBoard(store.state().rootBoardId, QStringLiteral("New"));
    writer.writePending();
    data.waitForIdle();
    EXPECT_EQ(readFile(folder.board()), "{ not json");
}

TEST(BoardDocument, LoadingLeavesTextSharedWithTheCallerAlone)
{
    // Parsing happens in place, but only in bytes nobody else holds: the caller's copy and the
    // file's bytes compared later for the damaged copy must stay as they were.
    const QByteArray text =
        QByteArray(R"({"state":{)") + kBoards +
        R"(,"nodesByBoard":{"h":[]},"rootBoardId":"h","currentBoardId":"h"},"version":6})";
    const QByteArray before(text.constData(), text.size());
    const BoardLoad shared =
        loadBoardDocument(std::optional<QByteArray>(text), initialState(fixedContext()), {}, "now");
    EXPECT_EQ(text, before);
    const BoardLoad own =
        loadBoardDocument(std::optional<QByteArray>(std::in_place, before.constData(), before.size()),
                          initialState(fixedContext()), {}, "now");
    for (const BoardLoad* load : {&shared, &own}) {
        EXPECT_EQ(load->outcome, BoardLoad::Outcome::loaded);
        ASSERT_TRUE(load->state.boards.value("h"));
        EXPECT_EQ(load->state.boards.value("h")->name, "Home");
    }
}

#include "document/card_fields.h"

#include "document/board_reader.h"
#include "document/document_json.h"
#include "document/node_factory.h"
#include "document/node_types.h"
#include "document_fixture.h"
#include "support/json.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace pinora;
using namespace pinora::test;

namespace {

// One card of the kind with the data, alone on the home board, as the writer stores it.
QByteArray documentWith(NodeType type, const NodeData& data)
{
    State s = initialState(FixedContext()());
    auto n = std::make_shared<Node>();
    n->id = QStringLiteral("c");
    n->type = type;
    n->createdAt = n->updatedAt = t0();
    n->data = std::make_shared<const NodeData>(data);
    s.nodesByBoard = s.nodesByBoard.set(s.rootBoardId, NodeList::fromVector({NodePtr(std::move(n))}));
    return boardDocumentJson(s);
}

// The same document with the card's stored data replaced.
QByteArray withStoredData(const QByteArray& document, const rapidjson::Value& data)
{
    auto doc = json::parse(document);
    rapidjson::Document copy;
    copy.CopyFrom(data, copy.GetAllocator());
    for (auto& list : (*doc)["state"]["nodesByBoard"].GetObject())
        for (auto& card : list.value.GetArray())
            card["data"].CopyFrom(copy, doc->GetAllocator());
    return json::toCompact(*doc);
}

rapidjson::Document storedData(const QByteArray& document)
{
    auto doc = json::parse(document);
    rapidjson::Document data;
    data.CopyFrom((*doc)["state"]["nodesByBoard"].MemberBegin()->value[0]["data"], data.GetAllocator());
    return data;
}

// The card's data as each reader reads it back; null where the direct reader declined.
struct ReadBack {
    std::shared_ptr<const NodeData> direct;
    std::shared_ptr<const NodeData> general;
    QStringList problems;
};

ReadBack readBack(const QByteArray& document)
{
    const State initial = initialState(FixedContext()());
    ReadBack out;
    auto onlyCard = [](const State& s) -> std::shared_ptr<const NodeData> {
        const NodeList* list = s.nodesByBoard.find(s.rootBoardId);
        return list && list->size() == 1 ? (*list)[0]->data : nullptr;
    };
    if (auto direct = readBoardDocumentDirect(document, initial))
        out.direct = onlyCard(direct->state);
    auto doc = json::parse(document);
    ReadReport report;
    out.general = onlyCard(readSavedState((*doc)["state"], initial, report));
    out.problems = report.problems;
    return out;
}

NodeData baseData(NodeType type)
{
    if (type == NodeType::board)
        return BoardData{QStringLiteral("b1")};
    if (type == NodeType::column)
        return ColumnData{QStringLiteral("b1"), std::nullopt};
    return defaultData(type);
}

// A value of a type no field of this kind takes where `stored` is.
QByteArray wrongValueFor(const rapidjson::Value& stored)
{
    return stored.IsString() || stored.IsNull() || stored.IsObject() || stored.IsArray() ? "7" : "\"7\"";
}

// Every stored field of every card kind, with a value off its default set by a patch (none for
// the fields fixed when a card is made) and that value as the writer must store it.
struct FieldCase {
    NodeType type;
    const char* name;
    void (*patch)(DataPatch&);
    const char* stored;
};

LinkPreview fullPreview()
{
    return LinkPreview{"T", "D", "S", "video", "p.png", 640, 360, "f.ico", "2024-03-05T09:07:01.250Z", {}};
}

std::vector<FieldCase> fieldCases()
{
    using enum NodeType;
    return {
        {text, "html", [](DataPatch& p) { p.html = "<p>Hi</p>"; }, R"("<p>Hi</p>")"},
        {text, "fontSize", [](DataPatch& p) { p.fontSize = 18; }, "18"},
        {text, "background", [](DataPatch& p) { p.background = "#e9dffc"; }, R"("#e9dffc")"},
        {title, "html", [](DataPatch& p) { p.html = "<h1>Hi</h1>"; }, R"("<h1>Hi</h1>")"},
        {title, "fontSize", [](DataPatch& p) { p.fontSize = 32.5; }, "32.5"},
        {title, "background", [](DataPatch& p) { p.background = "#e9dffc"; }, R"("#e9dffc")"},
        {title, "color", [](DataPatch& p) { p.color = "#ffffff"; }, R"("#ffffff")"},
        {title, "align", [](DataPatch& p) { p.align = "left"; }, R"("left")"},
        {title, "rotation", [](DataPatch& p) { p.rotation = -90.0; }, "-90"},
        {image, "assetId", [](DataPatch& p) { p.assetId = "a.png"; }, R"("a.png")"},
        {image, "naturalWidth", [](DataPatch& p) { p.naturalWidth = 800; }, "800"},
        {image, "naturalHeight", [](DataPatch& p) { p.naturalHeight = 600; }, "600"},
        {image, "crop",
         [](DataPatch& p) {
             p.crop = Crop{0.1, 0.2, 0.5, 0.25};
         },
         R"({"x":0.1,"y":0.2,"width":0.5,"height":0.25})"},
        {image, "rotation", [](DataPatch& p) { p.rotation = 90.0; }, "90"},
        {image, "flipH", [](DataPatch& p) { p.flipH = true; }, "true"},
        {image, "flipV", [](DataPatch& p) { p.flipV = false; }, "false"},
        {image, "hidden", [](DataPatch& p) { p.hidden = true; }, "true"},
        {image, "transparent", [](DataPatch& p) { p.transparent = true; }, "true"},
        {url, "url", [](DataPatch& p) { p.url = "https://example.com/a?b=1"; },
         R"("https://example.com/a?b=1")"},
        {url, "preview", [](DataPatch& p) { p.preview = std::optional<LinkPreview>(); }, "null"},
        {url, "preview", [](DataPatch& p) { p.preview = fullPreview(); },
         R"({"title":"T","description":"D","siteName":"S","kind":"video","imageAssetId":"p.png",)"
         R"("imageWidth":640,"imageHeight":360,"faviconAssetId":"f.ico","fetchedAt":"2024-03-05T09:07:01.250Z"})"},
        {file, "assetId", [](DataPatch& p) { p.assetId = "f.pdf"; }, R"("f.pdf")"},
        {file, "name", [](DataPatch& p) { p.name = "Report.pdf"; }, R"("Report.pdf")"},
        {file, "size", [](DataPatch& p) { p.size = 123456; }, "123456"},
        {file, "mime", [](DataPatch& p) { p.mime = "application/pdf"; }, R"("application/pdf")"},
        {board, "boardId", nullptr, R"("b1")"},
        {todo, "items",
         [](DataPatch& p) {
             p.items = std::vector{TodoItem{"i1", "Milk", true, {}}};
         },
         R"([{"id":"i1","text":"Milk","done":true}])"},
        {column, "boardId", nullptr, R"("b1")"},
        {column, "collapsed", [](DataPatch& p) { p.collapsed = true; }, "true"},
        {frame, "color", [](DataPatch& p) { p.color = "#2f56b5"; }, R"("#2f56b5")"},
        {shape, "shape", [](DataPatch& p) { p.shape = "circle"; }, R"("circle")"},
        {shape, "fill", [](DataPatch& p) { p.fill = std::optional<QString>(); }, "null"},
        {shape, "stroke", [](DataPatch& p) { p.stroke = "#ff0000"; }, R"("#ff0000")"},
        {shape, "strokeWidth", [](DataPatch& p) { p.strokeWidth = 4; }, "4"},
        {line, "diagonal", [](DataPatch& p) { p.diagonal = "up"; }, R"("up")"},
        {line, "stroke", [](DataPatch& p) { p.stroke = "#2f56b5"; }, R"("#2f56b5")"},
        {line, "strokeWidth", [](DataPatch& p) { p.strokeWidth = 6; }, "6"},
        {line, "dashed", [](DataPatch& p) { p.dashed = true; }, "true"},
        {line, "startCap", [](DataPatch& p) { p.startCap = "circle"; }, R"("circle")"},
        {line, "endCap", [](DataPatch& p) { p.endCap = "none"; }, R"("none")"},
        {drawing, "strokes",
         [](DataPatch& p) {
             p.strokes = std::vector{Stroke{"#ff0000", 3, {1, 2.5, -3, 4}}};
         },
         R"([{"color":"#ff0000","width":3,"points":[1,2.5,-3,4]}])"},
        {drawing, "naturalWidth", [](DataPatch& p) { p.naturalWidth = 320; }, "320"},
        {drawing, "naturalHeight", [](DataPatch& p) { p.naturalHeight = 240; }, "240"},
    };
}

DataPatch patchOf(const FieldCase& c)
{
    DataPatch p;
    if (c.patch)
        c.patch(p);
    return p;
}

std::string label(const FieldCase& c)
{
    return nodeTypeName(c.type).toStdString() + "." + c.name + " = " + c.stored;
}

} // namespace

TEST(CardFields, EveryFieldIsPatchedWrittenAndReadBackByBothReaders)
{
    for (const FieldCase& c : fieldCases()) {
        SCOPED_TRACE(label(c));
        const NodeData base = baseData(c.type);
        const NodeData patched = applyPatch(base, patchOf(c));
        if (c.patch) {
            EXPECT_NE(patched, base) << "the patch changed nothing";
        }

        // Written under its name with the expected value; nothing else differs from the base.
        const QByteArray document = documentWith(c.type, patched);
        rapidjson::Document written = storedData(document);
        rapidjson::Document baseWritten = storedData(documentWith(c.type, base));
        auto expected = json::parse(c.stored);
        ASSERT_TRUE(written.HasMember(c.name)) << document.toStdString();
        EXPECT_TRUE(written[c.name] == *expected) << json::toCompact(written[c.name]).toStdString();
        written.RemoveMember(c.name);
        baseWritten.RemoveMember(c.name);
        EXPECT_TRUE(written == baseWritten) << json::toCompact(written).toStdString();

        const ReadBack read = readBack(document);
        ASSERT_TRUE(read.direct) << "the direct reader declined";
        ASSERT_TRUE(read.general);
        EXPECT_EQ(*read.direct, patched);
        EXPECT_EQ(*read.general, patched);
        EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join("; ").toStdString();
    }
}

TEST(CardFields, AFieldOfTheWrongTypeTakesItsDefaultAndIsNoted)
{
    // The direct reader leaves such a document to the general one, which notes the field and
    // reads the rest.
    for (const FieldCase& c : fieldCases()) {
        SCOPED_TRACE(label(c));
        const NodeData patched = applyPatch(baseData(c.type), patchOf(c));
        rapidjson::Document data = storedData(documentWith(c.type, patched));
        const auto wrong = json::parse(wrongValueFor(data[c.name]));
        data[c.name].CopyFrom(*wrong, data.GetAllocator());
        const ReadBack read = readBack(withStoredData(documentWith(c.type, patched), data));
        EXPECT_FALSE(read.direct);
        ASSERT_TRUE(read.general);
        // The board a card opens has no default but none.
        EXPECT_EQ(*read.general, c.patch ? baseData(c.type) : defaultData(c.type));
        EXPECT_EQ(read.problems,
                  QStringList{QStringLiteral("card c data: \"%1\" has the wrong type").arg(c.name)});
    }
}

TEST(CardFields, EveryFieldOfEveryKindHasACase)
{
    std::set<std::pair<int, std::string>> cased;
    for (const FieldCase& c : fieldCases())
        cased.emplace(int(c.type), c.name);
    std::set<std::pair<int, std::string>> described;
    int kind = 0;
    fields::forEachKind([&]<typename D>(std::type_identity<D>) {
        fields::forEach(typename fields::Schema<D>::Fields{},
                        [&]<typename F>(F) { described.emplace(kind, std::string(F::name)); });
        ++kind;
    });
    EXPECT_EQ(cased, described);
}

TEST(CardFields, StoredValuesWithAMeaningOfTheirOwn)
{
    ImageData turnedByZero;
    turnedByZero.rotation = 0.0;
    DrawingData inkStroke;
    inkStroke.strokes = {Stroke{"#2b2a27", 4, {1, 2}}};
    UrlData neverFetched;
    neverFetched.url = "u";
    const struct {
        const char* label;
        NodeType type;
        const char* data;
        NodeData expected;
    } cases[] = {
        {"a title turned by 0 stands upright", NodeType::title, R"({"rotation":0})", TitleData{}},
        {"a picture turned by 0 keeps it", NodeType::image, R"({"rotation":0})", turnedByZero},
        {"a stroke without colour or width is ink, 4 wide", NodeType::drawing,
         R"({"strokes":[{"points":[1,"x",2]}]})", inkStroke},
        {"a link never fetched", NodeType::url, R"({"url":"u"})", neverFetched},
        {"a shape stored without a fill takes the default one", NodeType::shape, R"({})", ShapeData{}},
        {"null for an optional record or flag is none", NodeType::image, R"({"crop":null,"flipH":null})",
         ImageData{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto data = json::parse(c.data);
        const ReadBack read = readBack(withStoredData(documentWith(c.type, defaultData(c.type)), *data));
        ASSERT_TRUE(read.direct && read.general);
        EXPECT_EQ(*read.direct, c.expected);
        EXPECT_EQ(*read.general, c.expected);
        EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join("; ").toStdString();
    }
}

TEST(CardFields, APatchOfNullLeavesColoursThatCannotBeNone)
{
    DataPatch none;
    none.color = std::optional<QString>();
    none.stroke = std::optional<QString>();
    EXPECT_EQ(applyPatch(FrameData{"#2f56b5"}, none), NodeData(FrameData{"#2f56b5"}));
    LineData line;
    line.stroke = "#2f56b5";
    EXPECT_EQ(applyPatch(line, none), NodeData(line));
    // Where none is a value, null sets it.
    TitleData title;
    title.color = "#ffffff";
    EXPECT_EQ(std::get<TitleData>(applyPatch(title, none)).color, std::nullopt);
}

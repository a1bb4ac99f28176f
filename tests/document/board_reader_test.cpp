#include "document/board_reader.h"

#include "../../bench/support/document_generator.h"
#include "../common/number_bits.h"
#include "document/document_json.h"
#include "document_fixture.h"
#include "support/json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace pinora;
using namespace pinora::test;

namespace {

// What the general reader makes of a document: the stored state laid over the initial one,
// the members beside "state" and "version", and what it found wrong.
struct GeneralRead {
    bool parsed = false;
    State state;
    ForeignPtr documentMembers;
    QStringList problems;
};

GeneralRead readGenerally(const QByteArray& text, const State& initial)
{
    GeneralRead out;
    QByteArray buffer(text.constData(), text.size());
    rapidjson::Document doc;
    doc.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(buffer.data());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("state") || !doc["state"].IsObject())
        return out;
    out.parsed = true;
    ReadReport report;
    out.state = readSavedState(doc["state"], initial, report);
    out.problems = report.problems;
    out.documentMembers = foreignMembersOf(doc, {"state", "version"});
    return out;
}

// The direct reader took the document and made of it what the general reader makes.
void expectSameRead(const QByteArray& text, const std::string& label)
{
    SCOPED_TRACE(label);
    const State initial = initialState(FixedContext()());
    const auto direct = readBoardDocumentDirect(text, initial);
    ASSERT_TRUE(direct) << "the direct reader declined";
    const GeneralRead general = readGenerally(text, initial);
    ASSERT_TRUE(general.parsed);
    EXPECT_TRUE(general.problems.isEmpty()) << general.problems.join("; ").toStdString();
    EXPECT_EQ(boardDocumentJson(direct->state).toStdString(), boardDocumentJson(general.state).toStdString());
    EXPECT_EQ(numberBits(direct->state), numberBits(general.state));
    EXPECT_EQ(direct->state.rootBoardId, general.state.rootBoardId);
    EXPECT_EQ(direct->state.currentBoardId, general.state.currentBoardId);
    EXPECT_EQ(direct->state.recentBoardIds, general.state.recentBoardIds);
    EXPECT_EQ(bool(direct->state.extras), bool(general.state.extras));
    if (direct->state.extras && general.state.extras) {
        EXPECT_EQ(*direct->state.extras, *general.state.extras);
    }
    EXPECT_EQ(bool(direct->documentMembers), bool(general.documentMembers));
    if (direct->documentMembers && general.documentMembers) {
        EXPECT_EQ(*direct->documentMembers, *general.documentMembers);
    }
}

QByteArray document(const QByteArray& cards, const QByteArray& extraState = {}, const QByteArray& after = {})
{
    return R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"}},)"
           R"("nodesByBoard":{"h":[)" +
           cards +
           R"(]},"rootBoardId":"h","currentBoardId":"h","viewportByBoard":{},"recentBoardIds":["h"])" +
           extraState + R"(},"version":6)" + after + "}";
}

QByteArray shapeAt(const QByteArray& id, const QByteArray& position, const QByteArray& more = {})
{
    return R"({"id":")" + id + R"(","type":"shape","position":)" + position +
           R"(,"createdAt":"t","updatedAt":"t","data":{}})" + more;
}

} // namespace

TEST(BoardReader, ReadsWhatTheGeneralReaderReads)
{
    const struct {
        const char* label;
        QByteArray text;
    } cases[] = {
        {"every kind of card", boardDocumentJson(bench::generateDocument(20, 400, 100).state)},
        {"unknown members at every level",
         QByteArray(
             R"({"writtenBy":"Pinora 9","state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,)"
             R"("createdAt":"t","updatedAt":"t","emoji":"\ud83c\udfe0","tags":[1.50,-0,1E+2,{"a":null}]}},)"
             R"("nodesByBoard":{"h":[{"id":"x0","type":"sticker","data":{"glyph":"*","n":1.0e1}},)"
             R"({"id":"a","type":"todo","position":{"x":1,"y":2,"z":3},"createdAt":"t","updatedAt":"t",)"
             R"("selected":true,"measured":{"width":3},"tags":["x\/y"],"data":{"items":[{"id":"i","text":"t",)"
             R"("done":false,"due":"2030-01-01"}],"sortBy":"due"}},{"id":"x1","type":"sticker"},)"
             R"({"id":"u","type":"url","position":{"x":0,"y":0},"createdAt":"t","data":{"url":"https://e.com",)"
             R"("preview":{"title":null,"description":"d\u00e9j\u00e0","siteName":null,"kind":"video",)"
             R"("imageAssetId":"p.png","imageWidth":12345678901234567890,"imageHeight":0,)"
             R"("faviconAssetId":null,"fetchedAt":"t","lang":"en"}}}]},"rootBoardId":"h","currentBoardId":"h",)"
             R"("viewportByBoard":{"h":{"x":1,"y":2,"zoom":0.5,"w":1}},"recentBoardIds":["h"],)"
             R"("focusNodeId":"a","theme":{"dark":true,"list":[]}},"version":6,"more":[true,false,null]})")},
        {"escapes and text beyond ASCII",
         document(
             R"({"id":"n","type":"text","position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t",)"
             R"("data":{"html":"<p>q \" b \\ s \/ \b\f\n\r\t \u0007 \u00e9 \u2713 \ud83d\ude42 é ✓ 🙂</p>",)"
             R"("background":"#e9dffc"}},)"
             R"({"id":"t\u0031","type":"t\u0069tle","position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t",)"
             R"("data":{"html":"<p>\u0000</p>","rotation":0,"align":"left","color":null}})")},
        {"numbers in every form",
         document(
             shapeAt("a", R"({"x":1e2,"y":-1.5E-3})") + "," + shapeAt("b", R"({"x":-0,"y":-0.0})") + "," +
             shapeAt("c", R"({"x":123456789012345678,"y":12345678901234567890})") + "," +
             shapeAt("d", R"({"x":1.7976931348623157e308,"y":5e-324})") + "," +
             shapeAt("e", R"({"x":0.30000000000000004,"y":100.000})") + "," +
             shapeAt("f", R"({"x":123456789012345.6,"y":0.0000000000000000001})") + "," +
             shapeAt("g", R"({"x":-9007199254740993,"y":2.5e+2})") + "," +
             R"({"id":"w","type":"drawing","position":{"x":0,"y":0},"width":0.1,"height":1e1,)"
             R"("createdAt":"t","data":{"strokes":[{"color":"#fff","width":4,"points":[1,"x",2.5,null,-3.25,[]]},)"
             R"({"points":[]}],"naturalWidth":200}})")},
        {"another order, white space and repeated members",
         QByteArray(
             "{ \"version\" : 6 ,\n \"state\" : {\n\t\"rootBoardId\":\"h\", \"currentBoardId\":\"h\",\r\n"
             " \"nodesByBoard\" : { \"h\" : [ { \"data\" : { \"color\" : \"#2f56b5\" , \"color\" : 5 } ,"
             " \"position\" : null , \"type\" : \"frame\" , \"id\" : \"f\" , \"id\" : \"g\" , \"width\" : "
             "null ,"
             " \"createdAt\" : \"t\" } ] } ,\n \"boards\" : { \"h\" : { \"name\" : \"Home\" , \"id\" : \"h\" "
             ","
             " \"name\" : 1 } } , \"state\" : 1 } , \"state\" : [] , \"version\" : \"x\" }\n")},
        {"nulls and absent fields take their defaults",
         document(
             R"({"id":"i","type":"image","position":{"x":0,"y":0},"createdAt":"t","data":{"crop":null,)"
             R"("rotation":null,"flipH":null,"assetId":null}},{"id":"u","type":"url","position":{},)"
             R"("createdAt":"t","data":{"preview":null}},{"id":"l","type":"line","position":{"x":0,"y":0},)"
             R"("createdAt":"t","updatedAt":"u","data":null},{"id":"c","type":"column","position":{"x":0,"y":0},)"
             R"("createdAt":"t","data":{"boardId":"k","collapsed":null}})",
             R"(,"viewportByBoard":null)")},
        {"a board stored without a name or times",
         QByteArray(
             R"({"state":{"boards":{"h":{}},"nodesByBoard":{},"rootBoardId":"h","currentBoardId":"h"}})")},
    };
    for (const auto& c : cases)
        expectSameRead(c.text, c.label);
}

TEST(BoardReader, LeavesEveryOtherDocumentToTheGeneralReader)
{
    // A document to migrate, one with something to leave out or repair, or text RapidJSON reads
    // differently from the strict grammar: each is declined, never read in part.
    const struct {
        const char* label;
        QByteArray text;
    } cases[] = {
        {"an older version", document({}).replace(R"("version":6)", R"("version":5)")},
        {"an older version stated first", R"({"version":3,"state":{}})"},
        {"text of the wrong type",
         document(R"({"id":"n","type":"text","position":{"x":0,"y":0},"data":{"html":5}})")},
        {"a position of the wrong type", document(shapeAt("a", R"("0,0")"))},
        {"a card without a position", document(R"({"id":"a","type":"shape"})")},
        {"a card without an id", document(R"({"type":"shape","position":{"x":0,"y":0}})")},
        {"a card that is no object", document("5")},
        {"a lock that is null",
         document(shapeAt("a", R"({"x":0,"y":0})").replace("}}", R"(},"draggable":null})"))},
        {"recent boards that are null",
         document({}).replace(R"("recentBoardIds":["h"])", R"("recentBoardIds":null)")},
        {"a board under another id", document({}).replace(R"({"id":"h","name")", R"({"id":"k","name")")},
        {"a to-do item that is no object",
         document(R"({"id":"a","type":"todo","position":{"x":0,"y":0},"data":{"items":[1]}})")},
        {"no state", R"({"version":6})"},
        {"a state that is no object", R"({"state":[],"version":6})"},
        {"not an object", "[]"},
        {"a trailing comma", document(shapeAt("a", R"({"x":0,"y":0})") + ",")},
        {"a leading zero", document(shapeAt("a", R"({"x":01,"y":0})"))},
        {"a number out of range", document(shapeAt("a", R"({"x":1e400,"y":0})"))},
        {"a control character in text", document({}).replace("Home", "Ho\tme")},
        {"a lone surrogate", document({}).replace("Home", R"(Ho\ud800me)")},
        {"a bad escape", document({}).replace("Home", R"(Ho\qme)")},
        {"a misspelt literal", document({}).replace("null", "nul")},
        {"a second value", document({}) + "{}"},
        {"a NUL byte after the document", document({}) + QByteArray("\0{", 2)},
        {"cut short", document({}).chopped(1)},
        {"empty", ""},
    };
    const State initial = initialState(FixedContext()());
    for (const auto& c : cases)
        EXPECT_FALSE(readBoardDocumentDirect(c.text, initial)) << c.label;
}

TEST(BoardReader, DamagedTextIsEitherReadAsTheGeneralReaderReadsItOrDeclined)
{
    // Single bytes of a generated board replaced at random: whatever the direct reader takes,
    // the general reader must read the same way and without a problem.
    const QByteArray original = boardDocumentJson(bench::generateDocument(6, 60, 20).state);
    const char replacements[] = {'"', '\\', ',', ':', '{', '}', '[',  ']', '0',
                                 '9', '-',  '.', 'e', ' ', 'x', '\0', '\n'};
    std::mt19937 rng(11);
    const State initial = initialState(FixedContext()());
    int taken = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray text = original;
        const auto at = qsizetype(rng() % size_t(text.size()));
        text[at] = replacements[rng() % std::size(replacements)];
        if (!readBoardDocumentDirect(text, initial))
            continue;
        ++taken;
        expectSameRead(text, "byte " + std::to_string(at) + " replaced");
    }
    EXPECT_GT(taken, 50); // many replacements leave valid JSON (inside texts, digits for digits)
}

TEST(BoardReader, NumbersReadBitForBitAsRapidJsonReadsThem)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    std::uniform_int_distribution<int> exponent(-320, 308);
    QByteArray cards;
    for (int i = 0; i < 3000; ++i) {
        const double v = wide(rng);
        const QByteArray forms[] = {
            QByteArray::number(v, 'g', 17),
            QByteArray::number(v, 'f', int(rng() % 12)),
            QByteArray::number(std::ldexp(1.0 + double(rng() % 1000) / 1000, exponent(rng) / 4), 'e',
                               int(rng() % 20)),
            QByteArray::number(qlonglong(rng() >> (rng() % 64))),
        };
        cards += (i ? "," : "") + shapeAt(QByteArray::number(i),
                                          "{\"x\":" + forms[i % 4] + ",\"y\":" + forms[(i + 1) % 4] + "}");
    }
    expectSameRead(document(cards), "random numbers");
}

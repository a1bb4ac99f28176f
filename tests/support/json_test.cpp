#include "common/test_util.h"
#include "support/json.h"

#include <gtest/gtest.h>

using namespace pinora;

// Nesting is bounded whichever way the text is read: the bound itself is kept, one level more
// is refused and named, and a text nested far beyond it is refused without touching the stack.
TEST(Json, NestingIsBoundedInEveryParse)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"arrays at the bound", test::nestedJson(json::kMaxDepth), true},
        {"arrays one past the bound", test::nestedJson(json::kMaxDepth + 1), false},
        {"objects one past the bound",
         QByteArray("{\"a\":").repeated(json::kMaxDepth + 1) + "1" +
             QByteArray("}").repeated(json::kMaxDepth + 1),
         false},
        {"a million arrays", test::nestedJson(1'000'000), false},
        {"deep but unclosed", QByteArray(1'000'000, '['), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rapidjson::Document copied;
        const auto result = json::parseInto(copied, c.text);
        QByteArray buffer = c.text;
        rapidjson::Document inPlace;
        const auto resultInPlace = json::parseInPlace(inPlace, buffer.data());
        EXPECT_EQ(json::parse(c.text).has_value(), c.accepted);
        EXPECT_EQ(!result.IsError(), c.accepted);
        EXPECT_EQ(!resultInPlace.IsError(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(json::toCompact(copied), c.text);
            EXPECT_EQ(json::toCompact(inPlace), c.text);
        } else if (!QByteArray(c.name).startsWith("deep but")) {
            EXPECT_TRUE(json::describe(result).startsWith("nested too deeply (at byte "))
                << json::describe(result).toStdString();
        }
    }
}

TEST(Json, ParsesLikeTheDocumentReader)
{
    const auto doc = json::parse(R"({"b":[0.1,0.25,"\u00e9",true,null],"a":{"x":12}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(json::toCompact(*doc), R"({"b":[0.1,0.25,"é",true,null],"a":{"x":12}})");
    rapidjson::Document broken;
    const auto result = json::parseInto(broken, QByteArray(R"({"a":)"));
    EXPECT_EQ(json::describe(result), "Invalid value. (at byte 5)");
    EXPECT_TRUE(broken.IsNull());
}

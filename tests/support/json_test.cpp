#include "common/test_util.h"
#include "support/json.h"

#include <gtest/gtest.h>

#include <cmath>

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

// Numbers are read correctly rounded whatever their length and exponent; integers keep their
// kinds. The text found by fuzzing, a long number with a large exponent, is refused as too big
// on both paths rather than read through a table of powers of ten it runs past.
TEST(Json, NumbersOfAnyLengthAndExponent)
{
    const QByteArray longDigits = "2" + QByteArray(150, '0');
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<double> value; // nullopt: refused as too big
        bool integer = false;
    } cases[] = {
        {"found by fuzzing", test::readFile(PINORA_TEST_DATA "/fuzz/board_document_fuzz/crash-ed88ff9d8841"),
         std::nullopt},
        {"long with a large exponent", longDigits + "e300", std::nullopt},
        {"long fraction with a large exponent", "0." + longDigits + "e460", std::nullopt},
        {"long with a large negative exponent", "-" + longDigits + "e-500", -0.0},
        {"long, in range", longDigits + "e-140", 2e10},
        {"below the smallest subnormal", "1e-400", 0.0},
        {"smallest subnormal", "4.9406564584124654e-324", 4.9406564584124654e-324},
        {"largest double", "1.7976931348623157e308", 1.7976931348623157e308},
        {"past the largest double", "1.7976931348623159e308", std::nullopt},
        {"halfway, rounded to even", "9007199254740993.0", 9007199254740992.0},
        {"a tenth with many digits", "0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {"minus zero", "-0", 0.0, true},
        {"minus zero as a fraction", "-0.0", -0.0},
        {"largest unsigned", "18446744073709551615", 18446744073709551615.0, true},
        {"past the largest unsigned", "18446744073709551616", 18446744073709551616.0},
        {"smallest signed", "-9223372036854775808", -9223372036854775808.0, true},
        {"past the smallest signed", "-9223372036854775809", -9223372036854775809.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = "[" + c.text + "]";
        QByteArray buffer = text;
        rapidjson::Document copied, inPlace;
        const rapidjson::ParseResult results[] = {json::parseInto(copied, text),
                                                  json::parseInPlace(inPlace, buffer.data())};
        for (const rapidjson::ParseResult& result : results) {
            if (!c.value) {
                EXPECT_EQ(result.Code(), rapidjson::kParseErrorNumberTooBig)
                    << json::describe(result).toStdString();
                EXPECT_EQ(result.Offset(), 1u);
            } else {
                EXPECT_FALSE(result.IsError()) << json::describe(result).toStdString();
            }
        }
        if (!c.value)
            continue;
        for (const rapidjson::Document* doc : {&copied, &inPlace}) {
            const rapidjson::Value& v = (*doc)[0];
            ASSERT_TRUE(v.IsNumber());
            EXPECT_EQ(v.IsInt64() || v.IsUint64(), c.integer);
            EXPECT_EQ(v.GetDouble(), *c.value);
            EXPECT_EQ(std::signbit(v.GetDouble()), std::signbit(*c.value));
        }
    }
    const auto whole = json::parse("[4294967296,-2147483649,7,-7]");
    ASSERT_TRUE(whole);
    EXPECT_TRUE((*whole)[0].IsUint64() && !(*whole)[0].IsUint());
    EXPECT_TRUE((*whole)[1].IsInt64() && !(*whole)[1].IsInt());
    EXPECT_EQ((*whole)[2].GetInt(), 7);
    EXPECT_EQ((*whole)[3].GetInt(), -7);
    EXPECT_EQ(json::toCompact(*whole), "[4294967296,-2147483649,7,-7]");
}

#include "common/test_util.h"
#include "support/json.h"
#include "support/log.h"
#include "support/numbers.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(Numbers, RoundHalfUpGoesTowardPositiveInfinity)
{
    const struct {
        double in, out;
    } cases[] = {{-1.5, -1}, {2.5, 3}, {-2.5, -2}, {0.49, 0}, {-0.51, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfUp(c.in), c.out) << c.in;
}

TEST(Numbers, ShortestFormWithoutFractionForWholeNumbers)
{
    const struct {
        double in;
        const char* out;
    } cases[] = {{12, "12"},      {-0.0, "0"},          {0.1, "0.1"},
                 {1e21, "1e+21"}, {123.456, "123.456"}, {1.0 / 3, "0.3333333333333333"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.in), c.out);
}

TEST(Json, WritesDomNumbersInHouseFormAndKeepsMemberOrder)
{
    auto doc = json::parse(R"({"z":1,"a":12.0,"m":[0.5,"x",null,true]})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(json::toCompact(*doc), QByteArray(R"({"z":1,"a":12,"m":[0.5,"x",null,true]})"));
    EXPECT_FALSE(json::parse("{not json"));
}

TEST(Log, PrefixesEveryLine)
{
    test::LogCapture capture;
    log::warning("could not write", "board.json: disk full");
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().front(), "[pinora] could not write board.json: disk full");
}

// Number lists of COLLADA documents: any run of white space separates numbers,
// and every token reads exactly as the model readers read it (so a number
// means the same in a .dae and in the .mdl written from it).
#include "collada/ColladaDocument.h"
#include "core/Numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

using ::testing::ElementsAre;

const char* const TOKENS[] = {"0", "-0", "7", "-12.375", ".5", "5.", "00012", "0.1", "-0.123456", "3.4028235e38",
                              "1e-45", "1E5", "+3", "0x10", "inf", "-inf", "nan", "1.5abc", "abc", "-", ".",
                              "123456789012345678901", "9007199254740993", "0.30000000000000004441",
                              "1.00000000000000000000001", "2147483648", "-2147483649", "999999999", "1234567890"};

TEST(ColladaNumberLists, EveryTokenReadsAsTheModelReadersReadIt) {
    for (const char* token : TOKENS) {
        SCOPED_TRACE(token);
        std::vector<float> floats;
        collada::ParseFloatList(token, 10, floats);
        ASSERT_EQ(floats.size(), 1u);
        float expected = static_cast<float>(numbers::ParseFloat(token));
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(floats[0]));
        } else {
            EXPECT_EQ(std::bit_cast<uint32_t>(floats[0]), std::bit_cast<uint32_t>(expected));
        }
        std::vector<int32_t> ints;
        collada::ParseIntList(token, 10, ints);
        EXPECT_THAT(ints, ElementsAre(numbers::ParseInt(token)));
    }
}

TEST(ColladaNumberLists, RandomDecimalsReadExactly) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 12), value(random));
        std::vector<float> floats;
        collada::ParseFloatList(text, 1, floats);
        ASSERT_EQ(std::bit_cast<uint32_t>(floats.at(0)),
                  std::bit_cast<uint32_t>(static_cast<float>(numbers::ParseFloat(text))))
            << text;
    }
}

TEST(ColladaNumberLists, WhiteSpaceRunsSeparateAndLimitsCap) {
    std::vector<float> floats;
    collada::ParseFloatList("\n\t 1  2\r\n3\t\t4\f5\v6 ", 100, floats);
    EXPECT_THAT(floats, ElementsAre(1, 2, 3, 4, 5, 6));
    floats.clear();
    collada::ParseFloatList("1 2 3 4", 2, floats);
    EXPECT_THAT(floats, ElementsAre(1, 2));
    std::vector<int32_t> ints;
    collada::ParseIntList("  ", 100, ints);
    EXPECT_TRUE(ints.empty());
    std::vector<std::string_view> names;
    collada::SplitNames(" a\tb\n\nc ", 2, names);
    EXPECT_THAT(names, ElementsAre("a", "b"));
}

}  // namespace

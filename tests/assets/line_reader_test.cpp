/*
 * Tests the text layer: CLineReader splits a stdio stream into lines, cuts them at a byte or
 * character limit and stops once a charge passes its read budget; ParseFloat, ParseInt,
 * ParseFloats, ParseInts and CountTokens turn tokens into numbers the way the C library does;
 * SplitKeyLine picks a key and a value using a block's separator set; AssignText decodes CP932
 * names into a bounded text. Each test writes literal bytes to a temporary file, so the reader
 * works on a real FILE stream.
 */
#include "assets/KeyLines.h"
#include "assets/LineReader.h"
#include "assets/TextValues.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "core/Numbers.h"

using namespace assets;
using numbers::ParseFloat;
using numbers::ParseInt;

namespace {

// Deleter that lets the unique_ptr close the stream, and a std::tmpfile stream is removed when it
// is closed.
struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFilePtr = std::unique_ptr<std::FILE, CFileCloser>;

// Writes the bytes and rewinds, because without the rewind the reader would start at the end of
// the file and see no lines.
CFilePtr MemoryFile(std::string_view bytes) {
    CFilePtr file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    std::rewind(file.get());
    return file;
}

// Copies each line view into a string before the next ReadLine call, and stops at the first call
// that returns false.
std::vector<std::string> ReadAll(std::string_view bytes, CLineLimit limit) {
    CFilePtr file = MemoryFile(bytes);
    CLineReader lines(file.get());
    std::vector<std::string> result;
    std::string_view line;
    while (lines.ReadLine(line, limit)) result.emplace_back(line);
    return result;
}

using Lines = std::vector<std::string>;

// With LimitInBytes(3), "abcdefg\n" comes back as "abc", "def", "g", so the rest of a cut line
// becomes the next line. A CR just before the LF is dropped and not counted toward the limit. A
// lone CR stays inside the line, and a last line with no newline is still returned.
TEST(CLineReader, LineEndsAndCutsAtTheLimit) {
    struct Case {
        const char* name;
        std::string bytes;
        CLineLimit limit;
        Lines expected;
    };
    const Case cases[] = {
        {"lf and cr lf", "a b\r\nc\n\nd", KEY_LINE_LIMIT, {"a b", "c", "", "d"}},
        {"lone cr stays", "a\rb\n", KEY_LINE_LIMIT, {"a\rb"}},
        {"cr before end of file", "x\r", KEY_LINE_LIMIT, {"x"}},
        {"remainder is the next line", "abcdefg\nh\n", LimitInBytes(3), {"abc", "def", "g", "h"}},
        {"cr lf not counted", "abc\r\nd\n", LimitInBytes(3), {"abc", "d"}},
        // Two CP932 double-byte characters and an ASCII one: 3 characters, 5 bytes.
        {"characters of the code page", "\x83\x82\x83\x66z\n", LimitInCharacters(2), {"\x83\x82\x83\x66", "z"}},
        {"empty input", "", KEY_LINE_LIMIT, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes, c.limit), c.expected) << c.name;
}

// The same 3,000,000-character line with no newline, cut at 1023 characters per piece, gives 2933
// lines (2932 full pieces and 564 left over).
TEST(CLineReader, LinesLongerThanItsBufferArriveWhole) {
    std::string longLine(3'000'000, '7');
    Lines lines = ReadAll("head\n" + longLine + "\ntail", UNLIMITED_LINE);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "tail");
    // Cut into key lines, the same line comes in pieces of 1023 characters.
    EXPECT_EQ(ReadAll(longLine, KEY_LINE_LIMIT).size(), (longLine.size() + 1022) / 1023);
}

// Once a charge is refused, the input is over for good: the second line "two" is never delivered,
// and even a charge of zero fails.
TEST(CLineReader, ChargesBeyondTheBudgetEndTheInput) {
    CFilePtr file = MemoryFile("one\ntwo\n");
    CLineReader lines(file.get());
    std::string_view line;
    ASSERT_TRUE(lines.ReadLine(line));
    EXPECT_TRUE(lines.Charge(1024));
    EXPECT_FALSE(lines.Charge(READ_BUDGET_FLOOR));
    EXPECT_FALSE(lines.ReadLine(line));
    EXPECT_FALSE(lines.Charge(0));
}

// Trailing junk is ignored ("1.5abc" gives 1.5), a token with no digits gives 0, and underflow
// gives 0. For integers, "3.9" truncates to 3 and values out of range clamp to INT32_MAX or
// INT32_MIN.
TEST(TextValues, NumbersReadAsTheCLibraryReadsThem) {
    struct Case {
        const char* token;
        double expected;
    };
    const Case floats[] = {
        {"1.5", 1.5},   {"-0.25", -0.25}, {"+2", 2.0},     {"2e1", 20.0},    {".5", 0.5},     {"0x10", 16.0},
        {"1.5abc", 1.5}, {"\t3", 3.0},    {"abc", 0.0},    {"-", 0.0},       {"1e-400", 0.0}, {"+-1", 0.0},
    };
    for (const Case& c : floats) EXPECT_EQ(ParseFloat(c.token), c.expected) << c.token;
    EXPECT_TRUE(std::isinf(ParseFloat("1e400")));
    EXPECT_TRUE(std::isnan(ParseFloat("nan")));

    struct IntCase {
        const char* token;
        int32_t expected;
    };
    const IntCase ints[] = {
        {"12", 12}, {"+7", 7}, {"-3", -3}, {"3.9", 3}, {"x1", 0}, {"", 0}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const IntCase& c : ints) EXPECT_EQ(ParseInt(c.token), c.expected) << c.token;
}

// The fast decimal path must give exactly the C library's values, including
// where it hands over (long digit runs, many fraction digits, exponents).
TEST(TextValues, LinesOfNumbersReadExactlyAsStrtod) {
    // The fixed seed keeps any failing index reproducible.
    std::mt19937_64 random(42);
    std::string line;
    std::vector<float> expected;
    for (int i = 0; i < 20000; ++i) {
        std::string token = (random() % 3 == 0) ? "-" : "";
        int integerDigits = static_cast<int>(random() % 12);
        int fractionDigits = static_cast<int>(random() % 26);
        for (int d = 0; d < integerDigits; ++d) token += static_cast<char>('0' + random() % 10);
        // A dot is added when there are fraction digits or no integer digits, and the '5' below
        // stops a bare "." or "-." from being made.
        if (fractionDigits > 0 || integerDigits == 0) token += '.';
        for (int d = 0; d < fractionDigits; ++d) token += static_cast<char>('0' + random() % 10);
        if (integerDigits == 0 && fractionDigits == 0) token += '5';
        if (random() % 10 == 0) token.append("e").append(std::to_string(static_cast<int>(random() % 80) - 40));
        // The expected value is strtod's double rounded to float, so the fast path must match that
        // rounding exactly.
        expected.push_back(static_cast<float>(std::strtod(token.c_str(), nullptr)));
        line += token + std::string(1 + random() % 2, ' ');
    }
    // One extra slot lets the assertion show that ParseFloats returns the number of tokens, not
    // the buffer size.
    std::vector<float> parsed(expected.size() + 1);
    ASSERT_EQ(ParseFloats(line, parsed.data(), static_cast<int64_t>(parsed.size())), static_cast<int64_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(parsed[i], expected[i]) << i;

    // Ten tokens: the overflows clamp, "12x" reads as 12, "007" as 7 and "-0" as 0.
    std::string ints = "0 -7 123456789 -999999999 1234567890 99999999999 -2147483648 12x 007 -0";
    std::vector<int32_t> values(16);
    ASSERT_EQ(ParseInts(ints, values.data(), 16), 10);
    EXPECT_THAT(std::vector<int32_t>(values.begin(), values.begin() + 10),
                ::testing::ElementsAre(0, -7, 123456789, -999999999, 1234567890, INT32_MAX, INT32_MIN, 12, 7, 0));
}

TEST(TextValues, TokenCountsMatchTheNumbersRead) {
    // Tokens are split at spaces only, so "1\t2 3" has two tokens, and a non-numeric "x" still
    // counts as one token.
    const char* lines[] = {"", "   ", "7", " 1  2 ", "1\t2 3", "12345678 12345678 1234567 123456789", "        x", "x        "};
    const int64_t counts[] = {0, 0, 1, 2, 2, 4, 1, 1};
    for (size_t i = 0; i < std::size(lines); ++i) {
        float values[8];
        EXPECT_EQ(CountTokens(lines[i]), counts[i]) << lines[i];
        EXPECT_EQ(ParseFloats(lines[i], values, 8), counts[i]) << lines[i];
    }
}

TEST(TextValues, ValueLinesSplitAtSpacesOnly) {
    float values[4] = {9, 9, 9, 9};
    // The tokens are "1", "2\t3", "4", "5" and "6". The capacity of 4 stops after "5", so "6" is
    // never read.
    EXPECT_EQ(ParseFloats("  1 2\t3   4 5 6", values, 4), 4);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 2.0f);  // "2\t3" is one token
    EXPECT_EQ(values[2], 4.0f);
    EXPECT_EQ(values[3], 5.0f);
}

TEST(KeyLines, SeparatorsDependOnTheBlock) {
    struct Case {
        const char* line;
        const CSeparators* separators;
        const char* key;
        const char* value;
    };
    // The outer separators remove the <> or [] around the key and keep only the first value word.
    // The data separators leave brackets in the key. Only the bone separators treat a tab as a
    // separator. A blank line gives an empty key and an empty value.
    const Case cases[] = {
        {"<MATERIAL_NAME> skin", &OUTER_SEPARATORS, "MATERIAL_NAME", "skin"},
        {"[MATERIAL_NAME] skin extra", &OUTER_SEPARATORS, "MATERIAL_NAME", "skin"},
        {"[MATERIAL_ID] skin", &DATA_SEPARATORS, "[MATERIAL_ID]", "skin"},
        {"\tBONE_NAME\thip", &BONE_SEPARATORS, "BONE_NAME", "hip"},
        {"\tBONE_NAME hip", &OUTER_SEPARATORS, "\tBONE_NAME", "hip"},
        {"   ", &OUTER_SEPARATORS, "", ""},
    };
    for (const Case& c : cases) {
        CKeyLine keyLine = SplitKeyLine(c.line, *c.separators);
        EXPECT_EQ(keyLine.m_key, c.key) << c.line;
        EXPECT_EQ(keyLine.m_value, c.value) << c.line;
    }
}

TEST(TextValues, NamesAreDecodedFromCp932) {
    CText text;
    AssignText(text, "\x83\x82\x83\x66\x83\x8b");
    EXPECT_EQ(text.View(), u"モデル");
    // A 2000-byte name is cut to TEXT_CAPACITY - 1 characters.
    AssignText(text, std::string(2000, 'n'));
    EXPECT_EQ(text.View().size(), TEXT_CAPACITY - 1);
}

}  // namespace

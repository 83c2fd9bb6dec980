// Number lists of COLLADA documents: any run of white space separates numbers,
// and every token reads exactly as the model readers read it (so a number
// means the same in a .dae and in the .mdl written from it), also when a long
// list is read ahead in pieces. Also the element paths the import reads
// documents with.
#include "collada/ColladaDocument.h"
#include "core/Numbers.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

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

// Long lists go 64 bytes at a time and read most numbers eight bytes at a
// time: every token, wherever it falls (across a block's edge, near the end of
// the text, after any run of white space), still reads as on its own, and a
// limit stops the list at the same number.
TEST(ColladaNumberLists, LongListsReadEveryTokenAsOnItsOwn) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const char* const SEPARATORS[] = {" ", "  ", "\n", "\t", "\r\n", " \v\f ", "                  "};
    std::vector<std::string> tokens;
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        char number[40];
        switch (random() % 4) {
            case 0: std::snprintf(number, sizeof number, "%s", TOKENS[random() % std::size(TOKENS)]); break;
            case 1: std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(random() % 100000000)); break;
            default: std::snprintf(number, sizeof number, "%.*f", static_cast<int>(random() % 9), value(random)); break;
        }
        tokens.push_back(number);
        text += SEPARATORS[random() % std::size(SEPARATORS)];
        text += number;
    }
    for (size_t cut : {text.size(), text.size() - 1, text.size() - 7, text.size() - 15}) {
        std::string_view list(text.data(), cut);
        std::vector<float> floats;
        std::vector<int32_t> ints;
        collada::ParseFloatList(list, INT64_MAX, floats);
        collada::ParseIntList(list, INT64_MAX, ints);
        // A cut can shorten the last token: compare with the tokens of the cut text.
        std::vector<std::string_view> expected;
        collada::SplitNames(list, INT64_MAX, expected);
        ASSERT_EQ(floats.size(), expected.size());
        ASSERT_EQ(ints.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string token(expected[i]);
            float single = static_cast<float>(numbers::ParseFloat(token));
            if (std::isnan(single)) EXPECT_TRUE(std::isnan(floats[i])) << token;
            else EXPECT_EQ(std::bit_cast<uint32_t>(floats[i]), std::bit_cast<uint32_t>(single)) << token;
            EXPECT_EQ(ints[i], numbers::ParseInt(token)) << token;
        }
    }
    for (int64_t limit : {1, 7, 8, 9, 63, 64, 65, 1000}) {
        std::vector<int32_t> ints;
        collada::ParseIntList(text, limit, ints);
        EXPECT_EQ(static_cast<int64_t>(ints.size()), limit);
    }
}

std::vector<uint32_t> Bits(const std::vector<float>& floats) {
    std::vector<uint32_t> bits;
    for (float value : floats) bits.push_back(std::bit_cast<uint32_t>(value));
    return bits;
}

// A long list (several hundred kilobytes, many pieces) is read ahead on a
// second core, piece by piece. What a step gets is exactly the whole text's
// numbers up to its limit, wherever the piece edges fall (also in a CDATA
// section, or a list that is one long token); a list asked for a second time
// or as the other kind, or split by a comment, is read from its text.
TEST(ColladaNumberLists, ListsReadAheadGiveTheWholeTextsNumbers) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const char* const SEPARATORS[] = {" ", "  ", "\n", "\t", "\r\n", "                         "};
    std::string text;
    while (text.size() < 700 * 1024) {
        char number[40];
        if (random() % 8 == 0) std::snprintf(number, sizeof number, "%s", TOKENS[random() % std::size(TOKENS)]);
        else std::snprintf(number, sizeof number, "%.*f", static_cast<int>(random() % 9), value(random));
        text += SEPARATORS[random() % std::size(SEPARATORS)];
        text += number;
    }
    const int64_t tokens = [&] {
        std::vector<std::string_view> all;
        collada::SplitNames(text, INT64_MAX, all);
        return static_cast<int64_t>(all.size());
    }();
    const int64_t LIMITS[] = {INT64_MAX, tokens - 1, 40000, 1};
    std::string body = "<COLLADA><library_geometries><geometry><mesh>";
    for (size_t i = 0; i < std::size(LIMITS); ++i) body += "<float_array>" + text + "</float_array><p>" + text + "</p>";
    const std::string oneToken(300 * 1024, '7');
    body += "<float_array><![CDATA[" + text + "]]></float_array><p>" + oneToken + "</p>";
    body += "<p>" + text.substr(0, text.size() / 2) + "<!-- a comment -->" + text.substr(text.size() / 2) + "</p>";
    body += "</mesh></geometry></library_geometries></COLLADA>";
    CTempDir dir;
    collada::CColladaDocument document;
    ASSERT_TRUE(document.Load(dir.Write("long.dae", body).u16string()));
    pugi::xml_node mesh = document.Document().child("COLLADA").child("library_geometries").child("geometry").child("mesh");

    pugi::xml_node floatArray = mesh.child("float_array");
    pugi::xml_node indexList = mesh.child("p");
    for (int64_t limit : LIMITS) {
        SCOPED_TRACE(limit);
        std::vector<float> expectedFloats, floats = {42.0f};
        collada::ParseFloatList(text, limit, expectedFloats);
        expectedFloats.insert(expectedFloats.begin(), 42.0f);  // appended after what the list held
        document.ReadFloatList(floatArray, limit, floats);
        EXPECT_EQ(Bits(floats), Bits(expectedFloats));
        std::vector<int32_t> expectedInts, ints;
        collada::ParseIntList(text, limit, expectedInts);
        document.ReadIntList(indexList, limit, ints);
        EXPECT_EQ(ints, expectedInts);
        floatArray = floatArray.next_sibling("float_array");
        indexList = indexList.next_sibling("p");
    }
    std::vector<float> allFloats, again;
    collada::ParseFloatList(text, INT64_MAX, allFloats);
    document.ReadFloatList(mesh.child("float_array"), INT64_MAX, again);
    EXPECT_EQ(Bits(again), Bits(allFloats));
    std::vector<int32_t> allInts, asInts, commented;
    collada::ParseIntList(text, INT64_MAX, allInts);
    document.ReadIntList(mesh.child("float_array").next_sibling("float_array"), INT64_MAX, asInts);
    EXPECT_EQ(asInts, allInts);
    document.ReadIntList(mesh.last_child(), INT64_MAX, commented);
    EXPECT_EQ(commented, allInts);
    std::vector<float> fromCData;
    document.ReadFloatList(mesh.last_child().previous_sibling("float_array"), INT64_MAX, fromCData);
    EXPECT_EQ(Bits(fromCData), Bits(allFloats));
    std::vector<int32_t> single;
    document.ReadIntList(mesh.last_child().previous_sibling(), INT64_MAX, single);
    EXPECT_THAT(single, ElementsAre(numbers::ParseInt(oneToken)));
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

// Plain child paths are walked, not evaluated as XPath: they must find the
// same elements in the same order, across interleaved, nested and foreign
// elements and text.
TEST(ColladaPaths, WalkedPathsSelectWhatXPathSelects) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        "<r><a i='1'><b i='2'><c i='3'/>text<x><c i='no'/></x><c i='4'/></b><c i='no'/><b i='5'><c i='6'/></b></a>"
        "<b i='7'><c i='no'/></b><a i='8'/><a i='9'><b i='10'><c i='11'/></b></a><!-- c --><A><b><c i='no'/></b></A></r>"));
    pugi::xml_node root = document.child("r");
    for (const char* path : {"a", "a/b", "a/b/c", "b/c", "a/x", "r/a/b/c"}) {
        SCOPED_TRACE(path);
        pugi::xml_node context = std::string_view(path).starts_with("r/") ? pugi::xml_node(document) : root;
        std::vector<std::string> walked, evaluated;
        for (const pugi::xpath_node& node : collada::CPath(path).SelectNodes(context))
            walked.push_back(node.node().attribute("i").value());
        for (const pugi::xpath_node& node : pugi::xpath_query(path).evaluate_node_set(context))
            evaluated.push_back(node.node().attribute("i").value());
        EXPECT_EQ(walked, evaluated);
        EXPECT_EQ(collada::CPath(path).SelectSingle(context), pugi::xpath_query(path).evaluate_node(context).node());
    }
}

}  // namespace

/*
 * Tests how CConfig reads and writes config.ini, the settings file kept in the current directory.
 * Each test runs in a fresh temporary directory made current, where Write and Read move raw bytes
 * in and out of config.ini. The parameterized cases feed odd files to Load and check a few fields.
 * Other tests check that Load fails without a file, that Save writes the exact canonical text,
 * that an overlong path reads back, and that both calls fail when config.ini is a directory.
 */
#include "app/CConfig.h"
#include "TempDir.h"
#include "platform/base/fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The exact bytes that Save writes for an untouched CConfig: CRLF line ends, keys in a fixed
// order, and floats with six decimals. Tests compare against it directly or after swapping single
// lines.
const char* const DEFAULT_FILE =
    "ModelPath = mabu1.43a.dae\r\n"
    "ExtModel = .mdl\r\n"
    "ExtAnim = .ani\r\n"
    "ExtCdr = .cdr\r\n"
    "ExtDae = .dae\r\n"
    "BKColorA = 255\r\nBKColorR = 140\r\nBKColorG = 110\r\nBKColorB = 110\r\n"
    "TextColorA = 255\r\nTextColorR = 200\r\nTextColorG = 180\r\nTextColorB = 180\r\n"
    "BarColorA = 255\r\nBarColorR = 100\r\nBarColorG = 70\r\nBarColorB = 70\r\n"
    "ViewerBKColorA = 255\r\nViewerBKColorR = 220\r\nViewerBKColorG = 220\r\nViewerBKColorB = 220\r\n"
    "MenuBKColorA = 255\r\nMenuBKColorR = 110\r\nMenuBKColorG = 80\r\nMenuBKColorB = 80\r\n"
    "MenuTextColorA = 255\r\nMenuTextColorR = 220\r\nMenuTextColorG = 200\r\nMenuTextColorB = 200\r\n"
    "LightPosX = 10.000000\r\nLightPosY = 10.000000\r\nLightPosZ = 10.000000\r\n"
    "RotationX = 1.100000\r\n"
    "RotationZ = -2.500000\r\n";

// Runs each test in a fresh directory, as the program runs in its start directory.
class ConfigFile : public ::testing::Test {
protected:
    // MakeCurrent must succeed before any test body runs, because Load and Save use the relative
    // name config.ini.
    void SetUp() override {
        m_temp = std::make_unique<CTempDir>();
        m_dir = m_temp->Path();
        ASSERT_TRUE(m_temp->MakeCurrent());
    }
    void TearDown() override {
        m_temp.reset();
    }
    // Binary mode keeps "\r\n" and NUL bytes unchanged, so Read can be compared byte for byte with
    // DEFAULT_FILE.
    static void Write(const std::string& bytes) { std::ofstream("config.ini", std::ios::binary) << bytes; }
    static std::string Read() {
        std::ifstream in("config.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::unique_ptr<CTempDir> m_temp;
    std::filesystem::path m_dir;
};

// Load on a missing file returns false, keeps the defaults (BKColorR 140) and creates no file;
// Save then writes exactly DEFAULT_FILE.
TEST_F(ConfigFile, MissingFileKeepsDefaultsAndSaveWritesTheKeyTable) {
    CConfig config;
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(config.m_bkColor[1], 140);
    EXPECT_FALSE(std::filesystem::exists("config.ini"));
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(Read(), DEFAULT_FILE);
}

// Each case checks only background alpha and red, bar blue, light X and the model path. Fields a
// case does not set expect the defaults 255, 140, 70, 10 and mabu1.43a.dae.
struct LoadCase {
    const char* name;
    std::string file;
    int32_t bkA, bkR, barB;
    float lightX;
    const char16_t* modelPath;
};

class ConfigLoad : public ConfigFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ConfigLoad, ParsesLikeTheTokenizer) {
    const LoadCase& c = GetParam();
    Write(c.file);
    CConfig config;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.m_bkColor[0], c.bkA);
    EXPECT_EQ(config.m_bkColor[1], c.bkR);
    EXPECT_EQ(config.m_barColor[3], c.barB);
    EXPECT_FLOAT_EQ(config.m_lightPos[0], c.lightX);
    EXPECT_EQ(config.m_modelPath.View(), std::u16string_view(c.modelPath));
}

// The 5000 'x' bytes push the line far past 1023 bytes; BKColorR must still read 7 and the
// following BarColorB 9.
const std::string LONG_LINE = "BKColorR = 7" + std::string(5000, 'x') + "\nBarColorB = 9\n";
// The 1024th byte of a long line starts a piece of its own, read as a line.
// NUL bytes end a line's text: nothing after them on that line counts.
const char BINARY_JUNK_BYTES[] = "\x00\xff\xfe=\x01\x02\n\x00" "BKColorR=5\nBarColorB=\x00 3\n\xff\xff";
// Subtracting 1 from sizeof drops only the final terminator and keeps the embedded NULs, which a
// std::string built from a plain char pointer would cut at the first byte.
const std::string BINARY_JUNK(BINARY_JUNK_BYTES, sizeof BINARY_JUNK_BYTES - 1);
// The 1023 spaces fill the first piece, so "BKColorR=33" begins the next piece and must read as
// 33.
const std::string SPLIT_LINE = std::string(1023, ' ') + "BKColorR=33\n";

// The lambda names each instance after its name field. Note the saturation case: 99999999999 gives
// 2147483647, while 1e39, -inf and nan leave light X at its default 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigLoad,
    ::testing::Values(
        LoadCase{"NoSpaces", "BKColorA=12\n", 12, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"OddSpacing", "   BKColorA  ==  12   \r\n  LightPosX=3\r\n", 12, 140, 70, 3.0f, u"mabu1.43a.dae"},
        LoadCase{"WrongCaseIgnored", "bkcolora = 12\nBKCOLORR = 1\n", 255, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"LaterLineWins", "BKColorR = 1\nBKColorR = 2\n", 255, 2, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"OutOfRangeStoredAsRead", "BKColorA=300\n", 300, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"ValueEndsAtSpace", "ModelPath = C:\\My Models\\x.dae\n", 255, 140, 70, 10.0f, u"C:\\My"},
        LoadCase{"TrailingJunkGivesLeadingNumber", "BKColorR = 12abc\nLightPosX = 2.5e1zz\n", 255, 12, 70, 25.0f,
                 u"mabu1.43a.dae"},
        LoadCase{"NotANumberIsZero", "BKColorR = abc\nLightPosX = x\n", 255, 0, 70, 0.0f, u"mabu1.43a.dae"},
        LoadCase{"KeyWithoutValueIgnored", "BKColorR =\nBKColorA\n  =  \n", 255, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"TabIsPartOfTheValue", "BKColorR =\t12\n", 255, 12, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"LongLineInPieces", LONG_LINE, 255, 7, 9, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"PieceBoundary", SPLIT_LINE, 255, 33, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"BinaryJunk", BINARY_JUNK, 255, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"Cp932Text", "ModelPath = \x83\x81\x83\x43.dae\n", 255, 140, 70, 10.0f, u"メイ.dae"},
        LoadCase{"HugeIntegerSaturates", "BKColorR = 99999999999\n", 255, 2147483647, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"FloatBeyondFloatKeepsItsValue", "LightPosX = 1e39\n", 255, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"InfinityKeepsItsValue", "LightPosX = -inf\n", 255, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"NanKeepsItsValue", "LightPosX = nan\n", 255, 140, 70, 10.0f, u"mabu1.43a.dae"},
        LoadCase{"LargestFloatIsTaken", "LightPosX = 3.4e38\n", 255, 140, 70, 3.4e38f, u"mabu1.43a.dae"}),
    [](const auto& info) { return std::string(info.param.name); });

// Comment lines and unknown keys vanish, 300 stays as read, and the CP932 bytes go back unchanged;
// only three lines differ from DEFAULT_FILE.
TEST_F(ConfigFile, SaveIsCanonicalAfterAMessyLoad) {
    Write("# comment\n  LightPosX = 3\nunknown = 4\nBKColorA=300\nModelPath=\x83\x81\x83\x43.dae\n");
    CConfig config;
    ASSERT_TRUE(config.Load());
    ASSERT_TRUE(config.Save());
    std::string expected = DEFAULT_FILE;
    auto replace = [&](const std::string& from, const std::string& to) {
        expected.replace(expected.find(from), from.size(), to);
    };
    replace("LightPosX = 10.000000", "LightPosX = 3.000000");
    replace("BKColorA = 255", "BKColorA = 300");
    replace("ModelPath = mabu1.43a.dae", "ModelPath = \x83\x81\x83\x43.dae");
    EXPECT_EQ(Read(), expected);
}

TEST_F(ConfigFile, OverlongStringValueIsCutSoItReadsBackTheSame) {
    CConfig config;
    config.m_modelPath.Assign(std::u16string(1023, u'メ'));  // 2046 bytes in CP932
    ASSERT_TRUE(config.Save());
    CConfig reloaded;
    ASSERT_TRUE(reloaded.Load());
    std::u16string_view path = reloaded.m_modelPath.View();
    // 2046 bytes cannot fit; the expected length is (1023 − 12 − 1) / 2 = 505 two-byte characters,
    // where 12 is the length of "ModelPath = ". The check also confirms that no character was
    // split.
    EXPECT_EQ(path.size(), (1023u - 12u - 1u) / 2u);
    EXPECT_EQ(path.find_first_not_of(u'メ'), std::u16string_view::npos);
    EXPECT_EQ(reloaded.m_bkColor[1], 140) << "the next line must still be read as its own line";
}

TEST_F(ConfigFile, SaveIntoAnUnwritablePlaceFails) {
    // A directory named config.ini makes both Save and Load fail.
    std::filesystem::create_directory("config.ini");
    CConfig config;
    EXPECT_FALSE(config.Save());
    EXPECT_FALSE(config.Load());
}

}  // namespace

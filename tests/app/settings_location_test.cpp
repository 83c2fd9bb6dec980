// Where the content and each player's config.ini are found, the first-start
// copy of the shipped settings, and the settings written on close: through a
// temporary file and a rename, so a failed write leaves the old file whole.
#include "app/CConfig.h"
#include "app/ContentLocation.h"
#include "app/SettingsLocation.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The shipped settings' exact bytes, CR LF included. Later checks compare copies against it byte
// for byte, and a case whose expected content equals it is taken to mean the game made the folder
// itself.
constexpr const char* SHIPPED = "BKColorR = 42\r\n";

// Binary mode, so CR LF line ends come back unchanged and compare exactly with SHIPPED.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A content folder as the build or the installation lays it out.
void MakeContent(const fs::path& dir) {
    fs::create_directories(dir / "model");
    fs::create_directories(dir / "shader");
    // The shipped config.ini is what a fresh home gets a copy of, and what is read when no player
    // file can be kept.
    std::ofstream(dir / "config.ini", std::ios::binary) << SHIPPED;
}

// Files in a folder other than config.ini: a leftover temporary file shows here.
int StrayFiles(const fs::path& dir) {
    // Every entry other than config.ini counts, folders included, so a clean save into a folder
    // holding only config.ini gives 0.
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "config.ini") ++count;
    return count;
}

// From the cases: content in the start directory wins and sets m_inStartDir. Otherwise the search
// works from the executable's path: prefix/games/quellaret and prefix/bin/quellaret-view both lead
// to prefix/share/games/quellaret, and a build folder's own content is found beside its program.
// With no match, or no executable path, m_dir is empty.
TEST(ContentLocation, TheStartDirectoryThenBesideTheProgramThenTheInstalledFolder) {
    CTempDir temp;
    const fs::path start = temp / "start", build = temp / "build", prefix = temp / "usr";
    fs::create_directories(start);
    MakeContent(build);
    MakeContent(prefix / "share/games/quellaret");
    struct Case {
        const char* m_what;
        fs::path m_start, m_executable, m_found;
        bool m_inStart;
    } cases[] = {
        {"the start directory holds it", build, prefix / "games/quellaret", build, true},
        {"installed under games/", start, prefix / "games/quellaret", prefix / "share/games/quellaret", false},
        {"a tool installed under bin/", start, prefix / "bin/quellaret-view", prefix / "share/games/quellaret", false},
        {"a build started from elsewhere", start, build / "quellaret", build, false},
        {"nowhere", start, temp / "elsewhere/games/quellaret", {}, false},
        {"no executable path known", start, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        CContentPlace place = FindContent(c.m_start, c.m_executable);
        EXPECT_EQ(place.m_dir, c.m_found);
        EXPECT_EQ(place.m_inStartDir, c.m_inStart);
    }
}

TEST(ContentLocation, EnterMakesTheInstalledFolderCurrent) {
    CTempDir temp;
    ASSERT_TRUE(temp.MakeCurrent());
    fs::create_directories(temp / "empty");
    MakeContent(temp / "usr/share/games/quellaret");
    // The start folder holds no content, so the installed folder derived from usr/games/quellaret
    // is found and becomes the current directory.
    CContentPlace place = EnterContent(temp / "empty", temp / "usr/games/quellaret");
    EXPECT_EQ(fs::current_path(), temp / "usr/share/games/quellaret");
    EXPECT_FALSE(place.m_inStartDir);
}

// Each case prepares a home and passes the two variables. It expects either a kept file with given
// bytes and no notice, or no file plus a one-line notice while the shipped settings are read.
struct SettingsCase {
    const char* m_what;
    std::function<void(const fs::path& temp)> m_prepare;  // the home as the player left it
    const char* m_xdg;                                    // relative to the temp folder; null: unset
    const char* m_home;                                   // relative to the temp folder; null: unset
    const char* m_file;                                   // the kept file; null: not kept
    const char* m_contentAfter;                           // the kept file's bytes after the start
    const char* m_notice;                                 // part of the one line; "" for none
};

// A null m_xdg or m_home leaves that variable unset; an empty m_xdg passes the empty string, which
// the code treats like an unset one.
const SettingsCase SETTINGS_CASES[] = {
    {"a fresh home gets a copy of the shipped settings", [](const fs::path& t) { fs::create_directories(t / "home"); },
     nullptr, "home", "home/.config/quellaret/config.ini", SHIPPED, ""},
    {"XDG_CONFIG_HOME wins over HOME and is created", [](const fs::path& t) { fs::create_directories(t / "home"); },
     "xdg", "home", "xdg/quellaret/config.ini", SHIPPED, ""},
    {"an empty XDG_CONFIG_HOME means HOME", [](const fs::path& t) { fs::create_directories(t / "home"); },
     "", "home", "home/.config/quellaret/config.ini", SHIPPED, ""},
    {"existing settings are read, not replaced",
     [](const fs::path& t) {
         fs::create_directories(t / "home/.config/quellaret");
         std::ofstream(t / "home/.config/quellaret/config.ini", std::ios::binary) << "BKColorR = 7\r\n";
     },
     nullptr, "home", "home/.config/quellaret/config.ini", "BKColorR = 7\r\n", ""},
    {"a missing home is not made up", [](const fs::path&) {}, nullptr, "no-such-home", nullptr, nullptr,
     "the settings will not be kept"},
    {"a home that is a file", [](const fs::path& t) { std::ofstream(t / "home-file") << "x"; }, nullptr, "home-file",
     nullptr, nullptr, "Not a directory"},
    {"no home at all", [](const fs::path&) {}, nullptr, nullptr, nullptr, nullptr, "neither XDG_CONFIG_HOME nor HOME"},
};

TEST(SettingsLocation, PlayerSettingsByTheXdgRule) {
    for (const SettingsCase& c : SETTINGS_CASES) {
        SCOPED_TRACE(c.m_what);
        CTempDir temp;
        MakeContent(temp / "share");
        c.m_prepare(temp.Path());
        // A relative XDG_CONFIG_HOME does not count; "" stands for the empty variable.
        std::string xdg = c.m_xdg && *c.m_xdg ? (temp / c.m_xdg).string() : "";
        std::string home = c.m_home ? (temp / c.m_home).string() : "";
        std::string notice;
        // The content place is not the start directory (false), so the settings must go under
        // XDG_CONFIG_HOME or HOME.
        CSettingsPlace place = PrepareSettingsPlace({temp / "share", false}, c.m_xdg ? xdg.c_str() : nullptr,
                                                    c.m_home ? home.c_str() : nullptr, &notice);
        if (c.m_file) {
            EXPECT_EQ(place.m_file, temp / c.m_file);
            EXPECT_EQ(place.m_readFrom, place.m_file);
            EXPECT_EQ(ReadAll(place.m_file), c.m_contentAfter);
            EXPECT_EQ(notice, "");
            struct stat info {};
            ASSERT_EQ(::stat(place.m_file.parent_path().c_str(), &info), 0);
            // Only cases that end with SHIPPED had the folder made by the game. The
            // existing-settings case made its own folder, so its mode is not checked.
            if (std::string_view(c.m_contentAfter) == SHIPPED) {  // a folder the game made
                EXPECT_EQ(info.st_mode & 0777, 0700u) << "the player's settings folder is private";
            }
        } else {
            // No kept file: reading falls back to the content's config.ini, and the notice names
            // the cause on one line.
            EXPECT_TRUE(place.m_file.empty());
            EXPECT_EQ(place.m_readFrom, temp / "share/config.ini") << "the shipped settings play";
            EXPECT_NE(notice.find(c.m_notice), std::string::npos) << notice;
            EXPECT_NE(notice.find("playing on, but the settings will not be kept"), std::string::npos) << notice;
            EXPECT_EQ(notice.find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(SettingsLocation, AReadOnlyPlaceLetsTheGamePlayWithTheShippedSettings) {
    // /proc takes no new folders, whoever runs the test (root included).
    CTempDir temp;
    MakeContent(temp / "share");
    std::string notice;
    // Creating /proc/.config fails, so the notice names that path and play goes on with the
    // shipped file.
    CSettingsPlace place = PrepareSettingsPlace({temp / "share", false}, nullptr, "/proc", &notice);
    EXPECT_TRUE(place.m_file.empty());
    EXPECT_EQ(place.m_readFrom, temp / "share/config.ini");
    EXPECT_NE(notice.find("cannot create /proc/.config"), std::string::npos) << notice;
}

TEST(SettingsLocation, TheStartDirectoryKeepsItsOwnConfigIni) {
    CTempDir temp;
    MakeContent(temp / "run");
    fs::create_directories(temp / "home");
    std::string home = (temp / "home").string(), notice;
    // True marks the start directory, whose own config.ini is both read and written, so the home
    // is left untouched.
    CSettingsPlace place = PrepareSettingsPlace({temp / "run", true}, nullptr, home.c_str(), &notice);
    EXPECT_EQ(place.m_file, temp / "run/config.ini");
    EXPECT_EQ(place.m_readFrom, place.m_file);
    EXPECT_FALSE(fs::exists(temp / "home/.config")) << "nothing is made in the home";
    EXPECT_EQ(notice, "");
}

class SavedSettings : public ::testing::Test {
protected:
    // The place is shared by the whole process. Resetting it to a relative config.ini keeps later
    // tests from saving into a removed temp folder.
    void TearDown() override { UseSettingsPlace({"config.ini", "config.ini"}); }
};

// Round trip: Load reads BKColorR = 1 into m_bkColor[1]. Setting it to 33 and saving must leave
// the file equal to config.Text(), with no temporary file beside it.
TEST_F(SavedSettings, TheCloseReplacesTheFileWhole) {
    CTempDir temp;
    fs::path file = temp.Write("quellaret/config.ini", "BKColorR = 1\r\n");
    UseSettingsPlace({file, file});
    CConfig config;
    ASSERT_TRUE(config.Load(TheSettingsPlace().m_readFrom));
    EXPECT_EQ(config.m_bkColor[1], 1);
    config.m_bkColor[1] = 33;
    ASSERT_TRUE(SaveSettings(config));
    EXPECT_EQ(ReadAll(file), config.Text());
    EXPECT_NE(ReadAll(file).find("BKColorR = 33\r\n"), std::string::npos);
    EXPECT_EQ(StrayFiles(file.parent_path()), 0) << "no temporary file is left";
}

TEST_F(SavedSettings, AFailedWriteLeavesTheOldFileIntact) {
    CTempDir temp;
    const std::string old = "BKColorR = 1\r\n";
    fs::path file = temp.Write("quellaret/config.ini", old);
    UseSettingsPlace({file, file});
    // A full disk, as the process sees it: files cannot grow past 512 bytes
    // (EFBIG); the settings take about 900, the captured line fits.
    struct rlimit saved {};
    // The limit and the SIGXFSZ handler are saved so both can be put back. Ignoring SIGXFSZ makes
    // a write past the limit fail with EFBIG instead of ending the process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 512;
    // There is no ASSERT between here and the restore, so the lowered limit cannot outlive this
    // test by an early return.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CConfig config;
    testing::internal::CaptureStderr();
    bool saved_ok = SaveSettings(config);
    // The stderr capture is ended before the limit is restored, so only the save's own message is
    // checked.
    std::string err = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    // The old bytes survive because the new text goes to a temporary file that is only renamed
    // over config.ini after a full write.
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(StrayFiles(file.parent_path()), 0) << "the temporary file is removed";
    EXPECT_NE(err.find("the settings were not kept"), std::string::npos) << err;
}

// An empty m_file means the settings are not kept. With the temp folder current, any file the save
// wrongly made would show there, so the folder must stay empty.
TEST_F(SavedSettings, SettingsThatAreNotKeptAreNotWritten) {
    CTempDir temp;
    ASSERT_TRUE(temp.MakeCurrent());
    UseSettingsPlace({{}, temp / "shipped.ini"});
    EXPECT_FALSE(SaveSettings(CConfig()));
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

}  // namespace

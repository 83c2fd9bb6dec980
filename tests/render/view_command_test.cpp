// quellaret-view run as people run it: a separate process in the run
// directory, on the real Vulkan device with the validation layer on. Checks
// the printed summary, the picture (size, model against background, poses
// that differ) and that bad input ends with a message and a non-zero status,
// never a crash.
#include "TempDir.h"

#include "platform/gdi/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The test process's own environment, copied into each child after the extra entries.
extern char** environ;

namespace {

// Fixture and program paths come from compile definitions; MODELS is the model folder of the run
// directory.
const std::string DATA = QR_TEST_DATA_DIR;
const std::string RUN = QR_RUN_DIR;
const std::string MODELS = RUN + "/model/";

// Outcome of one viewer run: how it ended and everything it wrote to stdout and stderr.
struct CRunResult {
    int m_status = -1;        // exit status; -1 when the process did not exit normally
    bool m_crashed = false;   // ended by a signal
    std::string m_out, m_err;
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs quellaret-view with `arguments` (and extra NAME=VALUE environment
// entries) in `dir`, capturing both output streams.
CRunResult RunView(const CTempDir& dir, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment = {}) {
    std::string program = RUN + "/quellaret-view";
    std::string outPath = (dir / "stdout.txt").string(), errPath = (dir / "stderr.txt").string();
    // Extra entries come first and the inherited ones follow, so a name given in both appears
    // twice.
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    pid_t child = fork();
    if (child == 0) {
        // A directory that cannot be entered ends the child with 127, the same status as a failed
        // exec.
        if (chdir(dir.Path().c_str()) != 0) _exit(127);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child's stdout and stderr go to the two files, which the parent reads once the child
        // has ended.
        dup2(out, 1);
        dup2(err, 2);
        // execve takes non-const char pointers, so the arguments are copied into writable strings;
        // argv[0] is the program's path.
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copies(arguments);
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        // execve returns only when the program could not be started.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    CRunResult result;
    int status = 0;
    // Waits with no time limit: a viewer that hangs stalls this test.
    waitpid(child, &status, 0);
    // A process ended by a signal leaves m_status at -1 and sets m_crashed instead.
    if (WIFEXITED(status)) result.m_status = WEXITSTATUS(status);
    result.m_crashed = WIFSIGNALED(status);
    result.m_out = ReadAll(outPath);
    result.m_err = ReadAll(errPath);
    return result;
}

// Sum of the absolute red, green and blue differences, alpha ignored: (255, 0, 0) against (240,
// 10, 0) gives 15 + 10 + 0 = 25, under the 30 that DifferingShare counts as different.
int ColourDistance(uint32_t a, uint32_t b) {
    using namespace platform::gdi;
    return std::abs(static_cast<int>(RedOf(a)) - static_cast<int>(RedOf(b))) +
           std::abs(static_cast<int>(GreenOf(a)) - static_cast<int>(GreenOf(b))) +
           std::abs(static_cast<int>(BlueOf(a)) - static_cast<int>(BlueOf(b)));
}

// Share of pixels that differ clearly between two pictures of one size.
double DifferingShare(const platform::gdi::CBitmap& a, const platform::gdi::CBitmap& b) {
    // Each comparison adds 0 or 1; `b` is read only within `a`'s size. At 320x200, 1280 differing
    // pixels give 1280 / 64000 = 0.02.
    int64_t differing = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) differing += ColourDistance(a.Pixel(x, y), b.Pixel(x, y)) > 30;
    // A zero-sized picture gives 0 / 0, so every EXPECT_GT on the result fails.
    return static_cast<double>(differing) / (static_cast<double>(a.Width()) * a.Height());
}

// Share of pixels that differ clearly from the top-left corner, the background.
double ModelShare(const platform::gdi::CBitmap& picture) {
    // A picture of the corner's colour alone, so the count assumes the model does not cover the
    // top-left pixel.
    platform::gdi::CBitmap background(picture.Width(), picture.Height());
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x) background.SetPixel(x, y, picture.Pixel(0, 0));
    return DifferingShare(picture, background);
}

class CViewCommand : public ::testing::Test {
protected:
    // An existing VK_INSTANCE_LAYERS value is kept (overwrite 0); the children inherit the
    // variable through environ.
    void SetUp() override { setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 0); }

    // Runs a command that must succeed, and reads its picture back.
    platform::gdi::CBitmap Render(std::vector<std::string> arguments, const std::string& picture, CRunResult* run = nullptr) {
        // The output option goes after the caller's arguments.
        arguments.insert(arguments.end(), {"--out", picture});
        CRunResult result = RunView(m_dir, arguments);
        EXPECT_EQ(result.m_status, 0) << result.m_err;
        EXPECT_FALSE(result.m_crashed);
        // Any stderr text containing "validation" fails the run, so a validation-layer message
        // cannot pass unnoticed.
        EXPECT_EQ(result.m_err.find("validation"), std::string::npos) << result.m_err;
        // The run's outcome is copied out only when the caller asks for it.
        if (run) *run = result;
        // The picture name is relative to the viewer's working directory, which is m_dir.
        return platform::image::LoadImageFile((m_dir / picture).u16string());
    }

    // A fresh directory per test: the working directory of every run, receiving the pictures and
    // both output files.
    CTempDir m_dir;
};

// The summary prints clock 25 as 0.500 s, so the clock runs 50 ticks a second: 25 / 50 = 0.5.
TEST_F(CViewCommand, SmallModelWithItsClipIsSummarisedAndDrawnAtTheRequestedSize) {
    CRunResult run;
    platform::gdi::CBitmap picture = Render({DATA + "/assets/small_model.mdl", "--anim", DATA + "/assets/walk.ani",
                                             "--clip", "0", "--frame", "25", "--size", "320x200"},
                                            "small.png", &run);
    for (const char* line : {"meshes: 1, vertices: 3, triangles: 1", "materials: 1", "textures: 1 named, 0 loaded",
                             "not loaded: tex0 \"skin.png\"", "bones: 1 in the palette", "clips: 1",
                             "0 \"walk\": 2 tracks (1 name no bone of the model), 1.000 s", "colliders: none",
                             "pose: clip 0 \"walk\" at clock 25 (0.500 s)", "picture: small.png (320x200)"})
        EXPECT_NE(run.m_out.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << run.m_out;
    ASSERT_EQ(picture.Width(), 320);
    ASSERT_EQ(picture.Height(), 200);
    // At 320x200, 0.02 means more than 1280 pixels away from the background colour.
    EXPECT_GT(ModelShare(picture), 0.02) << "the triangle does not show";
}

TEST_F(CViewCommand, SkinnedColladaStripMovesBetweenTwoClipTimes) {
    CRunResult run;
    std::string strip = DATA + "/collada/skinned_strip.dae";
    // Only the first run's summary is captured; the second run is compared by its picture alone.
    platform::gdi::CBitmap start = Render({strip, "--clip", "0", "--frame", "0", "--size", "256x256"}, "a.png", &run);
    platform::gdi::CBitmap later = Render({strip, "--clip", "0", "--frame", "25", "--size", "256x256"}, "b.png");
    // The palette: the importer's reserved origin (position 0 never skins) and the two joints.
    for (const char* line : {"meshes: 1, vertices: 6, triangles: 4", "bones: 3 in the palette", "clips: 1",
                             "0 \"ColladaAnim_001\"", "drawn as a character"})
        EXPECT_NE(run.m_out.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << run.m_out;
    ASSERT_EQ(start.Width(), 256);
    ASSERT_EQ(later.Height(), 256);
    EXPECT_GT(ModelShare(start), 0.02);
    // At 256x256, at least 656 of the 65536 pixels must change between clock 0 and clock 25.
    EXPECT_GT(DifferingShare(start, later), 0.01) << "the pose did not change the picture";
}

// What the importer left out or changed is printed after the document's
// name, and the rest of the document is still drawn.
TEST_F(CViewCommand, ColladaImportNoticesArePrintedWithTheDocumentsName) {
    CRunResult run;
    std::string frame = DATA + "/collada/lines_and_holes.dae";
    platform::gdi::CBitmap picture = Render({frame, "--size", "128x128"}, "frame.png", &run);
    for (const char* notice : {"polygon holes (<ph>/<h>) ignored: the outer polygons are filled",
                               "<lines> skipped: only surfaces are drawn"}) {
        // The expected warning is exact: the program name, "warning:", the document's path as
        // given on the command line, the notice, then a newline.
        std::string line = "quellaret-view: warning: " + frame + ": " + notice + "\n";
        EXPECT_NE(run.m_err.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << run.m_err;
    }
    EXPECT_NE(run.m_out.find("meshes: 1, vertices: 4, triangles: 2"), std::string::npos) << run.m_out;
    EXPECT_GT(ModelShare(picture), 0.02) << "the filled square does not show";
}

TEST_F(CViewCommand, GeneratedPlayerWithHisClipsIsTexturedAndWalks) {
    CRunResult run;
    std::vector<std::string> mabu = {MODELS + "mabu.mdl", "--anim", MODELS + "mabu_stop.ani", "--anim",
                                     MODELS + "mabu_walk.ani", "--anim", MODELS + "mabu_attack.ani", "--clip", "1",
                                     "--size", "480x270"};
    // Each call copies the shared arguments, so the frame options of earlier calls do not
    // accumulate.
    auto at = [&](const char* frame, const char* name, CRunResult* result) {
        std::vector<std::string> arguments(mabu);
        arguments.insert(arguments.end(), {"--frame", frame});
        return Render(arguments, name, result);
    };
    platform::gdi::CBitmap start = at("0", "walk0.png", &run);
    platform::gdi::CBitmap stride = at("60", "walk60.png", nullptr);
    // The back-reference \1 requires the loaded count to equal the named one, and [1-9] requires
    // at least one texture.
    EXPECT_TRUE(std::regex_search(run.m_out, std::regex("textures: ([1-9]\\d*) named, \\1 loaded"))) << run.m_out;
    EXPECT_TRUE(std::regex_search(run.m_out, std::regex("bones: [1-9]\\d* in the palette"))) << run.m_out;
    EXPECT_TRUE(std::regex_search(run.m_out, std::regex("colliders: [1-9]\\d* from mabu.cdr"))) << run.m_out;
    // Clips are listed in the order of the --anim options, indented by two spaces, so --clip 1
    // selects mabu_walk.
    EXPECT_TRUE(std::regex_search(run.m_out, std::regex("clips: 3\\n  0 \"mabu_stop\".*\\n  1 \"mabu_walk\".*\\n  2 \"mabu_attack\"")))
        << run.m_out;
    EXPECT_GT(ModelShare(start), 0.05) << "the player does not show";
    // At 480x270, 0.005 is about 648 of the 129600 pixels.
    EXPECT_GT(DifferingShare(start, stride), 0.005) << "walking did not move the player";
}

TEST_F(CViewCommand, GeneratedModelsWithoutClipsAreDrawnAsStored) {
    // All four runs share m_dir; each picture has its own name, while stdout.txt and stderr.txt
    // are overwritten on each run.
    for (const char* name : {"koya", "saku", "jimen", "dezuv_normal"}) {
        SCOPED_TRACE(name);
        CRunResult run;
        platform::gdi::CBitmap picture = Render({MODELS + name + ".mdl", "--size", "200x200"}, std::string(name) + ".png", &run);
        EXPECT_NE(run.m_out.find("pose: as stored (no clip)"), std::string::npos) << run.m_out;
        ASSERT_EQ(picture.Width(), 200);
        EXPECT_GT(ModelShare(picture), 0.05);
    }
}

TEST_F(CViewCommand, BadInputEndsWithAMessageAndAFailureStatus) {
    // The length excludes only the terminating null, and the (pointer, length) constructor keeps
    // the embedded zero byte.
    static const char GARBAGE[] = "\x01\xff\x00 MODEL_ID\nGEOMETRY_BEGIN\nVERTEX_COUNT 99999999999\n\xfe\xfe";
    m_dir.Write("garbage.mdl", std::string(GARBAGE, sizeof GARBAGE - 1));
    m_dir.Write("empty.dae", "");
    const std::string small = DATA + "/assets/small_model.mdl";
    // Each case gives the arguments, the expected exit status and a text that stderr must contain;
    // status 2 is used for wrong options and 1 for files that cannot be read or written.
    struct CCase {
        std::vector<std::string> m_arguments;
        int m_status;
        const char* m_message;
    } cases[] = {
        {{}, 2, "no model given"},
        {{small, "--bogus"}, 2, "unknown option --bogus"},
        {{small, "--clip"}, 2, "--clip needs a value"},
        {{small, "--size", "0x10"}, 2, "--size takes"},
        {{small, "--frame", "-3"}, 2, "--frame takes"},
        {{small, "--turn", "400"}, 2, "--turn takes"},
        {{DATA + "/assets/SMALL.MDL"}, 2, "lower-case extension"},
        {{small, "--clip", "1"}, 2, "clip 1 does not exist: the model has 0 clips"},
        {{"missing.mdl"}, 1, "missing.mdl: cannot be opened"},
        {{"garbage.mdl"}, 1, "garbage.mdl: nothing to draw"},
        {{"empty.dae"}, 1, "empty.dae: nothing to draw"},
        {{DATA + "/collada/not_xml.dae"}, 1, "nothing to draw"},
        {{small, "--anim", DATA + "/assets/other_model.ani"}, 1, "not a clip of this model"},
        {{small, "--anim", "missing.ani"}, 1, "missing.ani: cannot be opened"},
        {{small, "--out", (m_dir / "no/such/folder/x.png").string()}, 1, "cannot be written"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.m_arguments));
        CRunResult run = RunView(m_dir, c.m_arguments);
        EXPECT_FALSE(run.m_crashed);
        EXPECT_EQ(run.m_status, c.m_status) << run.m_err;
        EXPECT_NE(run.m_err.find(c.m_message), std::string::npos) << run.m_err;
        // Usage text is checked only for status-2 cases with fewer than three arguments: {small,
        // "--size", "0x10"} has three and is not checked.
        if (c.m_status == 2 && c.m_arguments.size() < 3) {
            EXPECT_NE(run.m_err.find("usage:"), std::string::npos);
        }
        // Checked on every case, failed or not, so a failing run must also end without a
        // validation message.
        EXPECT_EQ(run.m_err.find("gpu validation"), std::string::npos) << run.m_err;
    }
    // After its failed run, the garbage model must leave no garbage-view.png in the directory.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "garbage-view.png"));
}

TEST_F(CViewCommand, WithoutAVulkanDeviceItSaysSo) {
    // The device override comes first among the environment entries; without a device the viewer
    // must end with status 3, not a crash.
    CRunResult run = RunView(m_dir, {DATA + "/assets/small_model.mdl"}, {"QR_GPU_DEVICE=none"});
    EXPECT_FALSE(run.m_crashed);
    EXPECT_EQ(run.m_status, 3);
    EXPECT_NE(run.m_err.find("no usable Vulkan device"), std::string::npos) << run.m_err;
}

}  // namespace

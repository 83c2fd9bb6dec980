// From COLLADA to the game's own files: quellaret-convert writes a .mdl and a
// .ani that read back into the model the importer made, and the model poses
// the same. Also the converter's command line and its failures.
#include "ColladaTestFiles.h"
#include "ModelEquality.h"
#include "TempDir.h"

#include "assets/AnimationFileReader.h"
#include "assets/ModelFileReader.h"
#include "render/CRenderModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the converter with the given arguments; its exit status.
int Convert(const std::string& arguments) {
    std::string command = std::string(QR_CONVERT_TOOL) + " " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted(1, '\'');
    quoted.append(path.string());
    quoted.push_back('\'');
    return quoted;
}

// Runs the converter; its exit status, and the lines it wrote to standard error in `lines`.
int ConvertWithMessages(const std::string& arguments, const CTempDir& dir, std::vector<std::string>& lines) {
    const std::filesystem::path errors = dir / "stderr.txt";
    std::string command = std::string(QR_CONVERT_TOOL) + " " + arguments + " 2>" + Quoted(errors);
    int status = std::system(command.c_str());
    lines.clear();
    std::ifstream file(errors);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<CMatrix> PaletteAt(const CModelData& model, int64_t frameCounter) {
    CRenderModel render;
    EXPECT_TRUE(render.Build(&model));
    render.m_frameCounter = frameCounter;
    render.UpdatePose();
    std::vector<CMatrix> palette;
    for (int64_t i = 0; i < render.m_bones->m_count; ++i) palette.push_back(render.Bone(i)->m_finalMatrix);
    return palette;
}

bool SameMatrices(const std::vector<CMatrix>& a, const std::vector<CMatrix>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CMatrix)) == 0;
}

std::filesystem::path FixtureFile(std::string_view name) {
    return std::filesystem::path(QR_TEST_DATA_DIR) / "collada" / name;
}

// Imports `document` and converts it into `dir` (m.mdl and m.ani), reads the
// two files into `converted` and checks that it is the imported model.
void ConvertAndCompare(const std::filesystem::path& document, const CTempDir& dir, CModelData& imported,
                       CModelData& converted) {
    ASSERT_TRUE(collada::ImportCollada(&imported, document.u16string()));
    ASSERT_EQ(Convert(Quoted(document) + " " + Quoted(dir / "m.mdl") + " --anim " + Quoted(dir / "m.ani")), 0);
    ASSERT_TRUE(assets::ReadModelFile(&converted, (dir / "m.mdl").u16string()));
    ASSERT_TRUE(assets::ReadAnimationFile(&converted, (dir / "m.ani").u16string()));
    CModelDifferences differences;
    differences.Models(imported, converted);
    EXPECT_THAT(differences.m_found, IsEmpty()) << ::testing::PrintToString(differences.m_found);
}

TEST(QuellaretConvert, SkinnedAnimatedModelReadsBackTheSameAndPosesTheSame) {
    CTempDir dir;
    CModelData imported;
    CModelData converted;
    ASSERT_NO_FATAL_FAILURE(ConvertAndCompare(FixtureFile("skinned_strip.dae"), dir, imported, converted));

    for (int64_t frameCounter : {18, 37, 49}) {  // 0.36 s, 0.74 s, 0.98 s into the clip
        SCOPED_TRACE(frameCounter);
        std::vector<CMatrix> expected = PaletteAt(imported, frameCounter);
        ASSERT_EQ(expected.size(), 3u);  // the reserved origin and the two joints
        EXPECT_NE(expected[1].m_elements[12], 0.0f);  // the clip really moves the first joint
        EXPECT_TRUE(SameMatrices(expected, PaletteAt(converted, frameCounter)));
    }
}

TEST(QuellaretConvert, EveryModelFixtureConverts) {
    CTempDir dir;
    for (const char* name : {"textured_quad.dae", "meshes.dae", "flat_animations.dae", "no_libraries.dae"}) {
        SCOPED_TRACE(name);
        CModelData imported;
        CModelData converted;
        ConvertAndCompare(FixtureFile(name), dir, imported, converted);
    }
}

// Names from a UTF-8 document reach the game's CP932 files intact.
TEST(QuellaretConvert, JapaneseNamesSurvive) {
    CTempDir dir;
    std::filesystem::path document = dir.Write("\xe3\x81\xbe\xe3\x81\xb6.dae",  // まぶ.dae
        "<COLLADA><library_images><image id=\"\xe8\x82\x8c\"><init_from>\xe8\x82\x8c.png</init_from></image>"
        "</library_images><library_visual_scenes><visual_scene>"
        "<node id=\"\xe3\x82\xbd\xe3\x83\xbc\xe3\x82\xbe\" type=\"JOINT\"/>"  // ソーゾ: trail bytes \\ [ ]
        "</visual_scene></library_visual_scenes></COLLADA>");
    CModelData imported;
    CModelData converted;
    ASSERT_NO_FATAL_FAILURE(ConvertAndCompare(document, dir, imported, converted));
    EXPECT_EQ(imported.m_modelId.View(), u"まぶ");
    EXPECT_EQ(converted.m_boneRoots->PointerAt<CBone>(0)->m_id.View(), u"ソーゾ");
}

// What the import left out or changed reaches the modder: each notice once,
// after the document's name, on the converter's warning channel. A document
// that imports whole prints nothing.
TEST(QuellaretConvert, ImportNoticesArePrintedWithTheDocumentsName) {
    CTempDir dir;
    const std::string frame = FixtureFile("lines_and_holes.dae").string();
    std::vector<std::string> lines;
    ASSERT_EQ(ConvertWithMessages(Quoted(frame) + " " + Quoted(dir / "frame.mdl"), dir, lines), 0);
    const std::string prefix = "quellaret-convert: warning: " + frame + ": ";
    EXPECT_THAT(lines, ElementsAre(prefix + "polygon holes (<ph>/<h>) ignored: the outer polygons are filled",
                                   prefix + "<lines> skipped: only surfaces are drawn"));
    ASSERT_EQ(ConvertWithMessages(Quoted(FixtureFile("textured_quad.dae")) + " " + Quoted(dir / "quad.mdl"), dir, lines), 0);
    EXPECT_THAT(lines, IsEmpty());
}

TEST(QuellaretConvert, CommandLineAndFailures) {
    CTempDir dir;
    const std::string strip = Quoted(FixtureFile("skinned_strip.dae"));
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {strip, 2},
        {strip + " a.mdl b.mdl", 2},
        {strip + " a.mdl --anim", 2},
        {strip + " a.mdl --unknown", 2},
        {Quoted(FixtureFile("not_xml.dae")) + " " + Quoted(dir / "x.mdl"), 1},
        {strip + " " + Quoted(dir / "missing_folder" / "x.mdl"), 1},
        {strip + " " + Quoted(dir / "ok.mdl") + " --anim " + Quoted(dir / "missing_folder" / "x.ani"), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.arguments), c.status) << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.mdl"));
    // An import that stops on missing data writes nothing.
    dir.Write("broken.dae", "<COLLADA><library_images><image id=\"i\"/></library_images></COLLADA>");
    EXPECT_EQ(Convert(Quoted(dir / "broken.dae") + " " + Quoted(dir / "broken.mdl")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "broken.mdl"));
}

}  // namespace

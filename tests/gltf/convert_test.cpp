// From glTF to the game's own files: quellaret-convert writes a .mdl (and the
// images a .glb holds, next to it) that reads back into the imported model,
// and refuses a hostile file with one line naming it and its fault.
#include "GltfTestFiles.h"
#include "TempDir.h"

#include "assets/ModelFileReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace {

using ::testing::HasSubstr;

// Runs the converter; its exit status, and what it wrote to standard error in `errors`.
int Convert(const std::string& arguments, const CTempDir& dir, std::string& errors) {
    const std::filesystem::path file = dir / "stderr.txt";
    std::string command = std::string(QR_CONVERT_TOOL) + " " + arguments + " 2>'" + file.string() + "'";
    int status = std::system(command.c_str());
    std::ifstream in(file);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GltfConvert, GlbIntoModelAndItsImage) {
    CTempDir dir;
    std::string errors;
    const std::string input(std::filesystem::path(GltfFixture("instanced.glb")).string());
    ASSERT_EQ(Convert("'" + input + "' '" + (dir / "instanced.mdl").string() + "'", dir, errors), 0) << errors;
    EXPECT_THAT(errors, HasSubstr("cameras are left out"));  // the import's notices come along

    CModelData imported, written;
    ASSERT_TRUE(gltf::ImportGltf(&imported, GltfFixture("instanced.glb")));
    assets::ReadModelFile(&written, (dir / "instanced.mdl").u16string());
    EXPECT_EQ(written.m_modelId.View(), u"instanced");
    ASSERT_EQ(written.m_geometries->m_count, 2);
    EXPECT_EQ(Floats(At<CFloatArray>(At<CGeometry>(written.m_geometries, 1)->m_floatArrays, 0)),
              Floats(At<CFloatArray>(At<CGeometry>(imported.m_geometries, 1)->m_floatArrays, 0)));
    ASSERT_EQ(written.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(written.m_textures, 0)->m_fileName.View(), u"instanced_image0.png");
    // The image the .glb held, byte for byte, under that name next to the model.
    const CTexture* held = At<CTexture>(imported.m_textures, 0);
    EXPECT_EQ(Bytes(dir / "instanced_image0.png"), std::string(held->m_imageBytes.begin(), held->m_imageBytes.end()));
}

TEST(GltfConvert, HostileFileIsRefusedWithItsFault) {
    CTempDir dir;
    std::ofstream(dir / "bad.gltf") << R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../../etc/passwd", "byteLength": 4}]})";
    std::string errors;
    EXPECT_EQ(Convert("'" + (dir / "bad.gltf").string() + "' '" + (dir / "bad.mdl").string() + "'", dir, errors), 1);
    EXPECT_THAT(errors, HasSubstr("bad.gltf: the URI \"../../etc/passwd\" leaves the model's folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.mdl"));
}

}  // namespace

// A model whose names are CP932 with trail bytes that are ASCII punctuation
// (tests/data/assets/cp932_names.*): the build finds its materials, textures
// and texture-coordinate source by those names, its files load from the
// model's folder, and its clip moves the bone it targets.
#include "assets/AnimationFileReader.h"
#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "assets/ModelFileReader.h"
#include "platform/gdi/image.h"
#include "render/CRenderModel.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::u16string Fixture(const char* name) {
    return (std::filesystem::path(QR_TEST_DATA_DIR) / "assets" / name).u16string();
}

std::string FixtureBytes(const char* name) {
    std::ifstream in(std::filesystem::path(QR_TEST_DATA_DIR) / "assets" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 2 x 1 PNG: one red and one blue pixel.
const std::string TINY_PNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff"
    "\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

const CTexture* TextureOf(const CModelData& model, const CRenderMaterial& material) {
    return model.m_textures->PointerAt<CTexture>(material.m_textureIndex);
}

TEST(Cp932Model, BuildFindsMaterialsTexturesAndSourcesByName) {
    CModelData model;
    ASSERT_TRUE(assets::ReadModelFile(&model, Fixture("cp932_names.mdl")));
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    EXPECT_EQ(render.m_name.View(), u"ボーン表");
    ASSERT_EQ(render.m_meshes->m_count, 1);
    const CRenderMesh& mesh = *render.Mesh(0);
    ASSERT_EQ(mesh.m_materials->m_count, 2);

    const CRenderMaterial& bone = *mesh.Material(0);  // MATERIAL_ID ボーン, texture ゾ
    EXPECT_EQ(bone.m_diffuse[1], 0.5f);
    ASSERT_EQ(bone.m_textureIndex, 0);
    EXPECT_EQ(TextureOf(model, bone)->m_fileName.View(), u"ソ表.png");
    const CRenderMaterial& po = *mesh.Material(1);  // <MATERIAL_ID> <ポ>, texture 表
    EXPECT_EQ(po.m_diffuse[1], 1.0f);
    ASSERT_EQ(po.m_textureIndex, 1);
    EXPECT_EQ(TextureOf(model, po)->m_fileName.View(), u"tex\\ソ表.png");

    // Positions from "ソース", texture coordinates from "表ポ" (vertex 2 is
    // the one the second block, which has none, does not overwrite).
    ASSERT_EQ(mesh.m_vertices.size(), 3u);
    EXPECT_EQ(mesh.m_vertices[1].m_position[0], 1.0f);
    EXPECT_EQ(mesh.m_vertices[2].m_position[1], 1.0f);
    EXPECT_EQ(mesh.m_vertices[2].m_texcoord[0], 0.375f);
    EXPECT_EQ(mesh.m_vertices[2].m_texcoord[1], 0.625f);
}

// The texture and collider files named "ソ表" (83 5C 95 5C: both characters
// end in the byte of '\') load from the model's folder, also from a folder
// written with a '\' separator.
TEST(Cp932Model, FilesNamedWithBackslashTrailBytesLoadNextToTheModel) {
    CTempDir folder;
    folder.Write("model.mdl", FixtureBytes("cp932_names.mdl"));
    folder.Write("ソ表.cdr", FixtureBytes("cp932_names.cdr"));
    folder.Write("ソ表.png", TINY_PNG);
    folder.Write("tex/ソ表.png", TINY_PNG);
    ASSERT_TRUE(folder.MakeCurrent());

    CModelData model;
    ASSERT_TRUE(assets::ReadModelFile(&model, u"model.mdl"));
    ASSERT_EQ(model.m_textures->m_count, 2);
    for (int64_t i = 0; i < model.m_textures->m_count; ++i) {
        const CTexture* texture = model.m_textures->PointerAt<CTexture>(i);
        platform::gdi::CBitmap image = platform::image::LoadImageFile(texture->m_fileName.View());
        EXPECT_EQ(image.Width(), 2) << i;
        EXPECT_EQ(image.Height(), 1) << i;
    }
    CColliderSet colliders;
    ASSERT_TRUE(assets::ReadColliderFile(&colliders, model.m_colliderFilePath.View()));
    EXPECT_EQ(colliders.m_colliders->m_count, 2);
}

TEST(Cp932Model, ClipTargetsMoveTheirBones) {
    CModelData model;
    ASSERT_TRUE(assets::ReadModelFile(&model, Fixture("cp932_names.mdl")));
    ASSERT_TRUE(assets::ReadAnimationFile(&model, Fixture("cp932_names.ani")));
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    ASSERT_EQ(render.m_animations->m_count, 1);
    ASSERT_TRUE(render.SetAnimation(0, 0, 1.0f, 1, 1));
    render.m_frameCounter = 25;  // t = 0.5: halfway between the keys of "ゾ"
    render.UpdatePose();
    ASSERT_EQ(render.m_bones->m_count, 2);
    EXPECT_NEAR(render.Bone(1)->m_localMatrix.m_elements[12], 3.0f, 1e-4f) << "the track of ゾ moves ゾ";
    EXPECT_NEAR(render.Bone(0)->m_localMatrix.m_elements[14], 7.0f, 1e-4f) << "the track of ボーンID moves ボーン";
}

}  // namespace

// ImportGltf on the hand-made fixtures of tests/data/gltf (make_fixtures.py
// says what each holds): the model record by record, in the engine's Z-up world.
#include "GltfTestFiles.h"

#include "render/CRenderModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

TEST(GltfModelId, FromTheFileName) {
    EXPECT_EQ(gltf::GltfModelId(u"model/hat.glb"), u"hat");
    EXPECT_EQ(gltf::GltfModelId(u"a\\b.gltf"), u"b");
    EXPECT_EQ(gltf::GltfModelId(u"HAT.GLB"), u"HAT.GLB");
    EXPECT_TRUE(gltf::IsGltfFileName(u"x.gltf"));
    EXPECT_FALSE(gltf::IsGltfFileName(u"x.dae"));
}

TEST(ImportGltf, PrimitivesOfEveryModeAndIndexSize) {
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(gltf::ImportGltf(&model, GltfFixture("primitives.gltf"), &report)) << report.m_problem;
    EXPECT_EQ(model.m_modelId.View(), u"primitives");
    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // 4 + 4 + 4 vertices of the quad primitives, 3 corners of the flat triangle; the lines are left out.
    EXPECT_EQ(geometry->m_vertexCount, 15);
    ASSERT_EQ(geometry->m_polygons->m_count, 4);
    const CPolygonData* triangles = At<CPolygonData>(geometry->m_polygons, 0);
    const CPolygonData* strip = At<CPolygonData>(geometry->m_polygons, 1);
    const CPolygonData* fan = At<CPolygonData>(geometry->m_polygons, 2);
    const CPolygonData* flat = At<CPolygonData>(geometry->m_polygons, 3);
    EXPECT_THAT(Ints(triangles->m_vertexIndices), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_THAT(Ints(strip->m_vertexIndices), ElementsAre(4, 5, 7, 7, 5, 6));  // the second triangle turned
    EXPECT_THAT(Ints(fan->m_vertexIndices), ElementsAre(8, 9, 10, 8, 10, 11));
    EXPECT_THAT(Ints(flat->m_vertexIndices), ElementsAre(12, 13, 14));
    EXPECT_EQ(Ints(strip->m_texcoordIndices), Ints(strip->m_vertexIndices));
    EXPECT_EQ(triangles->m_materialId.View(), u"Red");
    EXPECT_EQ(strip->m_materialId.View(), u"SecondSet");
    EXPECT_EQ(fan->m_materialId.View(), u"GltfDefaultMaterial");

    const std::vector<float> positions = Floats(geometry->FindFloatArray(triangles->m_vertexSourceId.View()));
    // glTF (x, y, z) is the engine's (x, -z, y): the quad in glTF's XY plane stands in the engine's XZ plane.
    EXPECT_THAT(std::vector<float>(positions.begin(), positions.begin() + 12),
                Pointwise(FloatNear(1e-6f), std::vector<float>{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}));
    const std::vector<float> normals = Floats(geometry->FindFloatArray(triangles->m_normalSourceId.View()));
    EXPECT_THAT(std::vector<float>(normals.begin(), normals.begin() + 3), Pointwise(FloatNear(1e-6f), std::vector<float>{0, -1, 0}));
    // The flat triangle (0,0,2) (0,1,2) (1,0,2) faces glTF's -z: the engine's +y, on all three corners.
    EXPECT_THAT(std::vector<float>(normals.end() - 9, normals.end()),
                Pointwise(FloatNear(1e-6f), std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));

    const std::vector<float> texcoords = Floats(geometry->FindFloatArray(TexcoordId(*triangles)));
    // Set 0 for "Red" (v turned), set 1 for "SecondSet", whose texture reads it.
    EXPECT_THAT(std::vector<float>(texcoords.begin(), texcoords.begin() + 8), ElementsAre(0, 1, 1, 1, 1, 0, 0, 0));
    EXPECT_THAT(std::vector<float>(texcoords.begin() + 8, texcoords.begin() + 16),
                Pointwise(FloatNear(1e-6f), std::vector<float>{0.5f, 0.5f, 0.75f, 0.5f, 0.75f, 0.75f, 0.5f, 0.75f}));
    const std::vector<float> colors = Floats(geometry->FindFloatArray(triangles->m_colorSourceId.View()));
    EXPECT_THAT(std::vector<float>(colors.begin(), colors.begin() + 8), ElementsAre(1, 0, 0, 1, 0, 1, 0, 1));
    EXPECT_NEAR(colors[15], 128 / 255.0f, 1e-6f);
    EXPECT_THAT(std::vector<float>(colors.end() - 4, colors.end()), ElementsAre(0, 0, 0, 0));  // no colours: no tint

    ASSERT_EQ(model.m_materials->m_count, 3);
    EXPECT_THAT(model.FindMaterial(u"Red")->m_diffuse, ElementsAre(0.8f, 0.1f, 0.1f, 1));
    EXPECT_EQ(model.FindMaterial(u"SecondSet")->m_textureName.View(), u"image_0");
    EXPECT_THAT(model.FindMaterial(u"GltfDefaultMaterial")->m_diffuse, ElementsAre(0.6f, 0.6f, 0.6f, 1));
    ASSERT_EQ(model.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"checker.png");
    EXPECT_TRUE(At<CTexture>(model.m_textures, 0)->m_imageBytes.empty());  // the renderer reads the file
    for (const char* notice : {"points and lines are left out", "normal maps are left out", "emissive colours and maps are left out"})
        EXPECT_THAT(report.m_notices, Contains(HasSubstr(notice)));
}

TEST(ImportGltf, InstancedMeshesOfTheDefaultScene) {
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(gltf::ImportGltf(&model, GltfFixture("instanced.glb"), &report)) << report.m_problem;
    // "Eye" with its children "Left" and "Right"; "Unused" is in the other scene.
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    const CBone* eye = At<CBone>(model.m_boneRoots, 0);
    EXPECT_EQ(eye->m_id.View(), u"Eye");
    ASSERT_EQ(eye->m_children->m_count, 2);
    EXPECT_EQ(At<CBone>(eye->m_children, 1)->m_id.View(), u"Right");
    ASSERT_EQ(model.m_geometries->m_count, 2);
    auto bounds = [](const CGeometry* geometry) {
        std::vector<float> p = Floats(At<CFloatArray>(geometry->m_floatArrays, 0));
        std::vector<float> box = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        for (size_t i = 0; i < p.size(); ++i) box[i % 3] = std::min(box[i % 3], p[i]), box[3 + i % 3] = std::max(box[3 + i % 3], p[i]);
        return box;
    };
    // Left: moved 2 along -x. Right: turned about the vertical, 3 along x and 1 up (glTF y is the engine's z).
    EXPECT_THAT(bounds(At<CGeometry>(model.m_geometries, 0)), Pointwise(FloatNear(1e-6f), std::vector<float>{-3, -1, 0, -1, 1, 0}));
    EXPECT_THAT(bounds(At<CGeometry>(model.m_geometries, 1)), Pointwise(FloatNear(1e-6f), std::vector<float>{2, -1, 1, 4, 1, 1}));
    // The image came from the BIN chunk: its bytes travel with the record.
    ASSERT_EQ(model.m_textures->m_count, 1);
    const CTexture* texture = At<CTexture>(model.m_textures, 0);
    EXPECT_EQ(texture->m_fileName.View(), u"instanced_image0.png");
    ASSERT_GT(texture->m_imageBytes.size(), 8u);
    EXPECT_EQ(texture->m_imageBytes[1], 'P');
    EXPECT_THAT(model.FindMaterial(u"Checker")->m_diffuse, ElementsAre(1, 1, 1, 1));
    for (const char* notice : {"2 scenes", "cameras are left out", "alphaCutoff other than 0.5"})
        EXPECT_THAT(report.m_notices, Contains(HasSubstr(notice)));
}

// The world position of a vertex as the vertex shaders skin it.
std::vector<float> Skinned(const CRenderModel& render, const CRenderMesh& mesh, const CSkinnedVertex& vertex) {
    float p[4] = {vertex.m_position[0], vertex.m_position[1], vertex.m_position[2], 1}, sum[4] = {};
    for (const CBoneWeight& pair : vertex.m_boneWeights) {
        if (pair.m_boneIndex < 1 || !(pair.m_weight > 1e-7f)) continue;
        float moved[4];
        matrix::TransformRow(p, render.Bone(static_cast<int64_t>(pair.m_boneIndex))->m_finalMatrix, moved);
        for (int c = 0; c < 4; ++c) sum[c] += pair.m_weight * moved[c];
    }
    (void)mesh;
    return {sum[0], sum[1], sum[2]};
}

TEST(ImportGltf, SkinKeepsTheEightStrongestInfluences) {
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(gltf::ImportGltf(&model, GltfFixture("skinned.glb"), &report)) << report.m_problem;
    EXPECT_THAT(report.m_notices, Contains(HasSubstr("morph targets are left out")));
    // The reserved origin, then the ten joints in skin order.
    ASSERT_EQ(model.m_bones->m_count, 11);
    EXPECT_EQ(At<CBone>(model.m_bones, 0)->m_name.View(), u"GltfPaletteOrigin");
    EXPECT_EQ(At<CBone>(model.m_bones, 1)->m_id.View(), u"J0");
    EXPECT_EQ(At<CBone>(model.m_bones, 10)->m_type, 2);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    ASSERT_EQ(geometry->m_weightCount, 12);
    // Vertex 2 (level 1): joints 1..9, 0, 1, 2 with weights 12..1 (quantised in the file):
    // the eight strongest stay, strongest first, sharing the whole weight.
    const CBoneWeight* row = geometry->WeightsRow(2);
    float sum = 0;
    for (int k = 0; k < BONE_PAIRS_PER_ROW; ++k) {
        EXPECT_EQ(row[k].m_boneIndex, static_cast<float>(1 + (1 + k) % 10)) << k;
        EXPECT_NEAR(row[k].m_weight, (12 - k) / 68.0f, 2e-3f) << k;
        sum += row[k].m_weight;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
}

TEST(ImportGltf, AnimationSampledOntoTheEngineClock) {
    CModelData model;
    ASSERT_TRUE(gltf::ImportGltf(&model, GltfFixture("skinned.glb")));
    ASSERT_EQ(model.m_animations->m_count, 1);
    const CAnimation* clip = At<CAnimation>(model.m_animations, 0);
    EXPECT_EQ(clip->m_id.View(), u"Wave");
    ASSERT_EQ(clip->m_tracks->m_count, 3);  // J0 (step), J1 (rotation), J2 (cubic scale), in node order
    const CAnimationTrack* step = At<CAnimationTrack>(clip->m_tracks, 0);
    const CAnimationTrack* turn = At<CAnimationTrack>(clip->m_tracks, 1);
    const CAnimationTrack* scale = At<CAnimationTrack>(clip->m_tracks, 2);
    EXPECT_EQ(step->m_target.View(), u"J0");
    EXPECT_EQ(turn->m_bone, model.FindBoneById(u"J1"));
    ASSERT_EQ(turn->m_keyTimes->m_count, 51);  // 0 to 1 s at 50 keys a second
    EXPECT_FLOAT_EQ(*turn->m_keyTimes->GetAs<float>(25), 0.5f);
    // Pose matrices in record order (column-vector, rows listed): the engine's x = glTF x,
    // the translation column is (x, -z, y).
    auto pose = [](const CAnimationTrack* track, int64_t key) { return track->m_poseMatrices->GetAs<float>(key); };
    // STEP: 0 before 0.5 s, 1 along x from then on.
    EXPECT_FLOAT_EQ(pose(step, 24)[3], 0.0f);
    EXPECT_FLOAT_EQ(pose(step, 25)[3], 1.0f);
    // LINEAR rotation about glTF z (the engine's -y) halfway: 45 degrees, along the arc.
    const float* half = pose(turn, 25);
    EXPECT_NEAR(half[0], std::cos(M_PI / 4), 1e-5);
    EXPECT_NEAR(std::fabs(half[2]), std::sin(M_PI / 4), 1e-5);
    EXPECT_NEAR(half[11], 0.5f, 1e-6);  // its rest translation, 0.5 up
    // CUBICSPLINE with zero tangents: 1 + (3s^2 - 2s^3) at s = 0.24 (key 12).
    EXPECT_NEAR(pose(scale, 12)[0], 1.0f + (3 * 0.0576f - 2 * 0.013824f), 1e-5);
    EXPECT_NEAR(pose(scale, 50)[0], 2.0f, 1e-6);
}

TEST(ImportGltf, PosedStripFollowsItsJoints) {
    CModelData model;
    ASSERT_TRUE(gltf::ImportGltf(&model, GltfFixture("skinned.glb")));
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    render.CopyAnimations(&model);
    render.SetAnimation(0, 0, 1.0f, 1, 1);
    render.m_frameCounter = 0;
    render.UpdatePose();
    const CRenderMesh& mesh = *render.m_meshes->PointerAt<CRenderMesh>(0);
    // At time 0 nothing moves: every vertex stays where the file put it (Z up).
    for (const CSkinnedVertex& vertex : mesh.m_vertices) {
        std::vector<float> p = Skinned(render, mesh, vertex);
        EXPECT_THAT(p, Pointwise(FloatNear(1e-5f), std::vector<float>{vertex.m_position[0], vertex.m_position[1], vertex.m_position[2]}));
    }
    // At 0.5 s (clock 25) the root has stepped 1 along x: the lowest vertices, bound to it and its
    // neighbours that move with it, move with it too.
    render.m_frameCounter = 25;
    render.UpdatePose();
    std::vector<float> lowest = Skinned(render, mesh, mesh.m_vertices[0]);
    EXPECT_GT(lowest[0], 0.5f);
}

}  // namespace

// ImportCollada on small documents written for these tests: the resulting
// model field by field, step by step.
#include "ColladaTestFiles.h"
#include "collada/ColladaDocument.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::Pointwise;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(ColladaModelId, FromTheFileName) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"mabu1.43a.dae", u"mabu1.43a"},
        {u"models/sub\\hero.dae", u"hero"},
        {u"CAPS.DAE", u"CAPS.DAE"},  // the extension is compared case and all
        {u"twice.dae.dae", u"twice.dae"},
        {u"line\nbreak.dae", u"break"},
        {u".dae", u""},
        {u"", u""},
    };
    for (auto [fileName, id] : cases) EXPECT_EQ(collada::ColladaModelId(fileName), id);
}

TEST(ImportCollada, TexturedQuadWithDefaultNamespace) {
    CModelData model;
    collada::CColladaReport report;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("textured_quad.dae"), &report)) << report.m_problem;
    EXPECT_TRUE(report.m_complete);
    EXPECT_EQ(model.m_modelId.View(), u"textured_quad");
    EXPECT_TRUE(model.m_colliderFilePath.IsEmpty());

    ASSERT_EQ(model.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_id.View(), u"quad_png");
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"textures/quad.png");

    struct Case {
        const char16_t* name;
        const char16_t* texture;
        std::vector<float> diffuse;
    };
    const Case materials[] = {
        {u"Textured", u"quad_png", {1, 1, 1, 1}},    // phong diffuse texture through sampler and surface: white shows it
        {u"Red", u"", {0.8f, 0.1f, 0.1f, 1}},        // lambert diffuse colour
        {u"Both", u"", {0.25f, 0.5f, 0.75f, 1}},     // phong wins; a material colour is opaque
        {u"Blinn", u"", {1, 1, 1, 1}},               // blinn diffuse colour
        {u"Unknown", u"", {0.6f, 0.6f, 0.6f, 1}},    // no such effect: still appended, grey
    };
    ASSERT_EQ(model.m_materials->m_count, static_cast<int64_t>(std::size(materials)));
    for (int64_t i = 0; i < model.m_materials->m_count; ++i) {
        const CMaterial* material = At<CMaterial>(model.m_materials, i);
        SCOPED_TRACE(i);
        EXPECT_EQ(material->m_name.View(), materials[i].name);
        EXPECT_EQ(material->m_textureName.View(), materials[i].texture);
        EXPECT_THAT(material->m_diffuse, ElementsAreArray(materials[i].diffuse));
        EXPECT_THAT(material->m_ambient, ElementsAre(0, 0, 0, 0));
        EXPECT_THAT(material->m_emission, ElementsAre(0, 0, 0, 0));
        EXPECT_THAT(material->m_specular, ElementsAre(0, 0, 0, 0));
    }

    // The document is in centimetres with Y up; the node that places the quad moves it 2 cm along x.
    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* quad = At<CGeometry>(model.m_geometries, 0);
    EXPECT_EQ(quad->m_id.View(), u"Quad-mesh");
    EXPECT_EQ(quad->m_vertexCount, 4);
    EXPECT_EQ(Matrix(quad->m_bindShapeMatrix), IDENTITY);
    EXPECT_EQ(quad->m_weights, nullptr);
    EXPECT_EQ(quad->m_weightCount, 0);
    ASSERT_EQ(quad->m_floatArrays->m_count, 3);
    const CFloatArray* positions = At<CFloatArray>(quad->m_floatArrays, 0);
    EXPECT_EQ(positions->m_id.View(), u"Quad-vertices");  // stored under the vertices id
    EXPECT_EQ(positions->TupleSize(), 3);
    // Corners in order of first use: positions 0, 1, 3, 2; baked at x + 2, in metres, Z up.
    EXPECT_THAT(FloatValues(positions->m_values),
                Pointwise(FloatNear(1e-7f), std::vector<float>{0.01f, 0, -0.01f, 0.03f, 0, -0.01f, 0.03f, 0, 0.01f, 0.01f, 0, 0.01f}));
    const CFloatArray* normals = At<CFloatArray>(quad->m_floatArrays, 1);
    EXPECT_EQ(normals->m_id.View(), u"Quad-normals");
    EXPECT_THAT(FloatValues(normals->m_values), Pointwise(FloatNear(1e-7f), std::vector<float>{0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0}));
    const CFloatArray* uv = At<CFloatArray>(quad->m_floatArrays, 2);
    EXPECT_EQ(uv->TupleSize(), 2);
    EXPECT_THAT(FloatValues(uv->m_values), ElementsAre(0, 0, 1, 0, 1, 1, 0, 1));

    ASSERT_EQ(quad->m_polygons->m_count, 1);
    const CPolygonData* triangles = At<CPolygonData>(quad->m_polygons, 0);
    EXPECT_EQ(triangles->m_materialId.View(), u"Textured");
    EXPECT_EQ(triangles->m_vertexSourceId.View(), u"Quad-vertices");
    EXPECT_EQ(triangles->m_normalSourceId.View(), u"Quad-normals");
    EXPECT_TRUE(triangles->m_colorSourceId.IsEmpty());
    EXPECT_THAT(TexcoordIds(*triangles), ElementsAre(u"Quad-uv"));
    EXPECT_THAT(Ints(triangles->m_vertexIndices), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_THAT(Ints(triangles->m_normalIndices), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_THAT(Ints(triangles->m_texcoordIndices), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_THAT(Ints(triangles->m_colorIndices), IsEmpty());

    EXPECT_EQ(model.m_bones->m_count, 0);
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    const CBone* node = At<CBone>(model.m_boneRoots, 0);
    EXPECT_EQ(node->m_id.View(), u"Quad");
    EXPECT_TRUE(node->m_name.IsEmpty());
    EXPECT_EQ(node->m_type, 1);
    EXPECT_THAT(Matrix(node->m_jointMatrix),
                Pointwise(FloatNear(1e-7f), std::vector<float>{1, 0, 0, 0.02f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(node->m_parent, nullptr);

    ASSERT_EQ(model.m_animations->m_count, 1);
    EXPECT_EQ(At<CAnimation>(model.m_animations, 0)->m_id.View(), u"ColladaAnim_001");
    EXPECT_EQ(At<CAnimation>(model.m_animations, 0)->m_tracks->m_count, 0);
}

TEST(ImportCollada, SkinnedStripWithNestedClip) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("skinned_strip.dae")));
    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* strip = At<CGeometry>(model.m_geometries, 0);
    EXPECT_EQ(strip->m_vertexCount, 6);
    EXPECT_THAT(Matrix(strip->m_bindShapeMatrix), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1));
    ASSERT_EQ(strip->m_polygons->m_count, 1);
    const CPolygonData* polylist = At<CPolygonData>(strip->m_polygons, 0);
    EXPECT_EQ(polylist->m_materialId.View(), u"Skin");
    // Vertices in order of first use: positions 0, 1, 3, 2, 5, 4.
    EXPECT_THAT(Ints(polylist->m_vertexIndices), ElementsAre(0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5));
    EXPECT_THAT(Ints(polylist->m_normalIndices), ElementsAre(0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5));

    // Per vertex the influences of its position, strongest first; equal
    // weights keep file order. Joints count from palette position 1.
    ASSERT_EQ(strip->m_weightCount, 6);
    std::vector<float> rows = WeightRows(*strip);
    auto row = [&](int vertex) { return std::vector<float>(rows.begin() + 16 * vertex, rows.begin() + 16 * vertex + 6); };
    EXPECT_THAT(row(0), ElementsAre(1, 1, 0, 0, 0, 0));
    EXPECT_THAT(row(1), ElementsAre(1, 1, 0, 0, 0, 0));
    EXPECT_THAT(row(2), ElementsAre(2, 0.5f, 1, 0.5f, 0, 0));
    EXPECT_THAT(row(3), ElementsAre(1, 0.75f, 2, 0.25f, 0, 0));
    EXPECT_THAT(row(4), ElementsAre(2, 1, 0, 0, 0, 0));
    EXPECT_THAT(row(5), ElementsAre(2, 1, 0, 0, 0, 0));

    // The joints became the palette after its reserved origin; the nodes
    // completed them and put them in the tree.
    ASSERT_EQ(model.m_bones->m_count, 3);
    EXPECT_EQ(At<CBone>(model.m_bones, 0)->m_name.View(), u"ColladaPaletteOrigin");
    EXPECT_TRUE(At<CBone>(model.m_bones, 0)->m_id.IsEmpty());
    const CBone* bone1 = At<CBone>(model.m_bones, 1);
    const CBone* bone2 = At<CBone>(model.m_bones, 2);
    EXPECT_EQ(bone1->m_name.View(), u"Bone1");
    EXPECT_EQ(bone1->m_id.View(), u"Armature_Bone1");
    EXPECT_EQ(bone1->m_type, 2);
    EXPECT_EQ(Matrix(bone1->m_invBindMatrix), IDENTITY);
    EXPECT_EQ(bone2->m_name.View(), u"Bone2");
    EXPECT_EQ(bone2->m_id.View(), u"Armature_Bone2");
    EXPECT_THAT(Matrix(bone2->m_invBindMatrix), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1));
    EXPECT_THAT(Matrix(bone2->m_jointMatrix), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1));
    ASSERT_EQ(model.m_boneRoots->m_count, 2);
    const CBone* armature = At<CBone>(model.m_boneRoots, 0);
    EXPECT_EQ(armature->m_id.View(), u"Armature");
    EXPECT_EQ(armature->m_type, 1);
    ASSERT_EQ(armature->m_children->m_count, 1);
    EXPECT_EQ(At<CBone>(armature->m_children, 0), bone1);
    EXPECT_EQ(bone1->m_parent, armature);
    ASSERT_EQ(bone1->m_children->m_count, 1);
    EXPECT_EQ(At<CBone>(bone1->m_children, 0), bone2);
    EXPECT_EQ(bone2->m_parent, bone1);
    EXPECT_EQ(At<CBone>(model.m_boneRoots, 1)->m_id.View(), u"Strip");

    // The nested library is read at its inner level: one track per bone.
    ASSERT_EQ(model.m_animations->m_count, 1);
    const CAnimation* clip = At<CAnimation>(model.m_animations, 0);
    ASSERT_EQ(clip->m_tracks->m_count, 2);
    const CAnimationTrack* first = At<CAnimationTrack>(clip->m_tracks, 0);
    EXPECT_EQ(first->m_target.View(), u"Armature_Bone1");
    EXPECT_EQ(first->m_bone, bone1);
    EXPECT_THAT(FloatValues(first->m_keyTimes), ElementsAre(0, 0.5f, 1));
    ASSERT_EQ(first->m_poseMatrices->m_count, 3);
    EXPECT_THAT(Matrix(first->m_poseMatrices->GetAs<float>(1)), ElementsAre(1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(At<CAnimationTrack>(clip->m_tracks, 1)->m_bone, bone2);
}

TEST(ImportCollada, PolylistsTrianglesOffsetsAndStrides) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("meshes.dae")));
    ASSERT_EQ(model.m_geometries->m_count, 3);

    const CGeometry* lists = At<CGeometry>(model.m_geometries, 0);
    // Vertices: the polylist triangle's three (with texture coordinates and
    // colour), the quad's four, and the triangles element's three (without).
    EXPECT_EQ(lists->m_vertexCount, 10);
    ASSERT_EQ(lists->m_floatArrays->m_count, 3);
    EXPECT_EQ(At<CFloatArray>(lists->m_floatArrays, 0)->m_id.View(), u"Lists-vertices");
    const CFloatArray* uv = At<CFloatArray>(lists->m_floatArrays, 1);
    EXPECT_EQ(uv->m_id.View(), u"Lists-uv0");  // the lowest set; set 1 plays no part
    EXPECT_THAT(FloatValues(uv->m_values), ElementsAre(0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    const CFloatArray* colors = At<CFloatArray>(lists->m_floatArrays, 2);
    EXPECT_EQ(colors->m_id.View(), u"Lists-colors");
    EXPECT_EQ(colors->TupleSize(), 4);  // RGBA
    std::vector<float> rgba = FloatValues(colors->m_values);
    EXPECT_THAT(std::vector<float>(rgba.begin(), rgba.begin() + 16), ElementsAre(1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1));

    ASSERT_EQ(lists->m_polygons->m_count, 3);  // every primitive element
    const CPolygonData* first = At<CPolygonData>(lists->m_polygons, 0);
    EXPECT_EQ(first->m_materialId.View(), u"First");
    EXPECT_EQ(first->m_colorSourceId.View(), u"Lists-colors");
    EXPECT_THAT(TexcoordIds(*first), ElementsAre(u"Lists-uv0"));
    // Corners of five indices (offset 1 has no input); the incomplete fourth corner is dropped.
    EXPECT_THAT(Ints(first->m_vertexIndices), ElementsAre(0, 1, 2));
    EXPECT_THAT(Ints(first->m_texcoordIndices), ElementsAre(0, 1, 2));
    EXPECT_THAT(Ints(first->m_colorIndices), ElementsAre(0, 1, 2));
    const CPolygonData* quad = At<CPolygonData>(lists->m_polygons, 1);
    EXPECT_EQ(quad->m_materialId.View(), u"ColladaDefaultMaterial");
    EXPECT_THAT(Ints(quad->m_vertexIndices), ElementsAre(3, 4, 5, 3, 5, 6));  // vcount 4: two triangles
    EXPECT_THAT(Ints(At<CPolygonData>(lists->m_polygons, 2)->m_vertexIndices), ElementsAre(7, 8, 9));

    // The document names materials it does not have: each is made grey.
    ASSERT_NE(model.FindMaterial(u"First"), nullptr);
    EXPECT_THAT(model.FindMaterial(u"First")->m_diffuse, ElementsAre(0.6f, 0.6f, 0.6f, 1));
    EXPECT_NE(model.FindMaterial(u"ColladaDefaultMaterial"), nullptr);

    const CGeometry* tris = At<CGeometry>(model.m_geometries, 1);
    EXPECT_EQ(tris->m_vertexCount, 3);
    EXPECT_EQ(At<CFloatArray>(tris->m_floatArrays, 0)->m_values->m_count, 3);
    ASSERT_EQ(tris->m_polygons->m_count, 1);
    EXPECT_EQ(At<CPolygonData>(tris->m_polygons, 0)->m_materialId.View(), u"Second");

    const CGeometry* noStride = At<CGeometry>(model.m_geometries, 2);
    EXPECT_EQ(noStride->m_vertexCount, 0);
    EXPECT_EQ(noStride->m_floatArrays->m_count, 0);
    EXPECT_EQ(noStride->m_polygons->m_count, 0);
}

TEST(ImportCollada, FlatAnimationLibrary) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("flat_animations.dae")));
    ASSERT_EQ(model.m_bones->m_count, 3);  // the reserved origin and the two joints
    const CBone* bone = At<CBone>(model.m_bones, 1);
    const CBone* bone001 = At<CBone>(model.m_bones, 2);
    EXPECT_EQ(Matrix(bone001->m_invBindMatrix), IDENTITY);  // the skin's INV_BIND_MATRIX source is not there
    EXPECT_EQ(bone001->m_parent, bone);

    const CAnimation* clip = At<CAnimation>(model.m_animations, 0);
    struct Case {
        const char16_t* target;
        const CBone* bone;
        std::vector<float> times;
        int64_t matrices;
    };
    const Case tracks[] = {
        {u"Bone", bone, {0, 1}, 2},               // one whole-matrix channel: its keys as written
        // Two channels: the first's matrices at the keys of both (the
        // second's 40 numbers for 3 keys are no matrices and change nothing).
        {u"Bone.001", bone001, {0, 0.5f, 1}, 3},
        {u"Nobody", nullptr, {0.25f}, 1},  // a target that names no bone
    };  // "no-output" and "no-channel" add no track
    ASSERT_EQ(clip->m_tracks->m_count, static_cast<int64_t>(std::size(tracks)));
    for (int64_t i = 0; i < clip->m_tracks->m_count; ++i) {
        const CAnimationTrack* track = At<CAnimationTrack>(clip->m_tracks, i);
        SCOPED_TRACE(i);
        EXPECT_EQ(track->m_target.View(), tracks[i].target);
        EXPECT_EQ(track->m_bone, tracks[i].bone);
        EXPECT_THAT(FloatValues(track->m_keyTimes), ElementsAreArray(tracks[i].times));
        EXPECT_EQ(track->m_poseMatrices->m_count, tracks[i].matrices);
    }
    EXPECT_THAT(Matrix(At<CAnimationTrack>(clip->m_tracks, 0)->m_poseMatrices->GetAs<float>(1)),
                ElementsAre(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
    EXPECT_THAT(Matrix(At<CAnimationTrack>(clip->m_tracks, 1)->m_poseMatrices->GetAs<float>(1)),
                ElementsAre(1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1));
}

TEST(ImportCollada, NotXmlLeavesTheModelEmpty) {
    CModelData model;
    collada::CColladaReport report;
    EXPECT_FALSE(collada::ImportCollada(&model, ColladaFixture("not_xml.dae"), &report));
    EXPECT_FALSE(report.m_loaded);
    EXPECT_TRUE(model.m_modelId.IsEmpty());
    EXPECT_EQ(model.m_geometries->m_count + model.m_materials->m_count + model.m_bones->m_count +
                  model.m_animations->m_count,
              0);
    EXPECT_FALSE(collada::ImportCollada(&model, ColladaFixture("no_such_file.dae")));
}

TEST(ImportCollada, DocumentWithoutLibraries) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("no_libraries.dae")));
    EXPECT_EQ(model.m_modelId.View(), u"no_libraries");
    EXPECT_EQ(model.m_geometries->m_count + model.m_materials->m_count + model.m_textures->m_count +
                  model.m_bones->m_count + model.m_boneRoots->m_count,
              0);
    ASSERT_EQ(model.m_animations->m_count, 1);
    EXPECT_EQ(At<CAnimation>(model.m_animations, 0)->m_tracks->m_count, 0);
}

// Ids with quotes and brackets are matched as texts: a query built from them
// would break, or select the decoy effect "x" and its colour.
TEST(ImportCollada, IdsHoldingQuotesAndBrackets) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("quoted_ids.dae")));
    ASSERT_EQ(model.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_id.View(), u"img']|//*[@id='x");
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"a\"b'.png");
    ASSERT_EQ(model.m_materials->m_count, 1);
    const CMaterial* material = At<CMaterial>(model.m_materials, 0);
    EXPECT_EQ(material->m_name.View(), u"m\"1");
    EXPECT_EQ(material->m_textureName.View(), u"img']|//*[@id='x");
    EXPECT_THAT(material->m_diffuse, ElementsAre(1, 1, 1, 1));
    const CAnimation* clip = At<CAnimation>(model.m_animations, 0);
    ASSERT_EQ(clip->m_tracks->m_count, 1);
    EXPECT_EQ(At<CAnimationTrack>(clip->m_tracks, 0)->m_target.View(), u"j\"");
    EXPECT_EQ(At<CAnimationTrack>(clip->m_tracks, 0)->m_poseMatrices->m_count, 1);
}

// Documents made inline for one rule each.
class ColladaDocument : public ::testing::Test {
protected:
    CTempDir m_dir;

    collada::CColladaReport Import(CModelData& model, std::string_view body) { return ImportBody(m_dir, model, body); }

    // A one-vertex-per-influence-list skin of geometry "G" over the given joints.
    static std::string Skin(std::string_view controller, std::string_view joints, int jointCount,
                            std::string_view weights, int weightCount, std::string_view vcount, std::string_view v,
                            int rows) {
        return "<controller id=\"" + std::string(controller) + "\"><skin source=\"#G\">"
               "<source id=\"" + std::string(controller) + "-j\"><Name_array count=\"" + std::to_string(jointCount) +
               "\">" + std::string(joints) + "</Name_array></source>"
               "<source id=\"" + std::string(controller) + "-w\"><float_array count=\"" + std::to_string(weightCount) +
               "\">" + std::string(weights) + "</float_array></source>"
               "<joints><input semantic=\"JOINT\" source=\"#j\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#none\"/></joints>"
               "<vertex_weights count=\"" + std::to_string(rows) + "\">"
               "<input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/>"
               "<input semantic=\"WEIGHT\" source=\"#" + std::string(controller) + "-w\" offset=\"1\"/>"
               "<vcount>" + std::string(vcount) + "</vcount><v>" + std::string(v) + "</v></vertex_weights></skin></controller>";
    }

    static constexpr std::string_view GEOMETRY =
        "<library_geometries><geometry id=\"G\"><mesh><source id=\"P\"><float_array count=\"3\">0 0 0</float_array>"
        "<technique_common><accessor stride=\"3\"/></technique_common></source>"
        "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices>"
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/><p>0 0 0</p></triangles></mesh></geometry>"
        "<geometry id=\"H\"><mesh><source id=\"Q\"><float_array count=\"3\">0 0 0</float_array>"
        "<technique_common><accessor stride=\"3\"/></technique_common></source>"
        "<vertices id=\"W\"><input semantic=\"POSITION\" source=\"#Q\"/></vertices>"
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#W\" offset=\"0\"/><p>0 0 0</p></triangles></mesh></geometry></library_geometries>";
};

TEST_F(ColladaDocument, WeightsKeepTheEightStrongestInFallingOrder) {
    struct Case {
        const char* name;
        const char* weights;
        int weightCount;
        const char* v;
        int influences;
        std::vector<float> row;  // 8 pairs
    };
    const std::vector<Case> cases = {
        // Joint k is palette bone k + 1 (position 0 is reserved).
        {"worked example", "0.2 0.5 0.3 0", 4, "3 0 5 1 1 2 2 3", 4,
         {6, 0.5f, 2, 0.3f, 4, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"equal weights keep file order", "0.5", 1, "7 0 2 0", 2,
         {8, 0.5f, 3, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a weight of 1e-6 or less never enters", "0.0000005 0.000001 1", 3, "1 0 2 1 3 2", 3,
         {4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // The eight kept (0.9 down to 0.2, sum 4.4) are renormalised to sum 1.
        {"nine influences: the weakest falls out", "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9", 9,
         "0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8", 9,
         {9, 0.9f / 4.4f, 8, 0.8f / 4.4f, 7, 0.7f / 4.4f, 6, 0.6f / 4.4f, 5, 0.5f / 4.4f, 4, 0.4f / 4.4f, 3, 0.3f / 4.4f,
          2, 0.2f / 4.4f}},
        {"weights that do not add up to 1 are renormalised", "0.2 0.2", 2, "0 0 1 1", 2,
         {1, 0.5f, 2, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelData model;
        std::string body = std::string(GEOMETRY) + "<library_controllers>" +
                           Skin("S", "j0 j1 j2 j3 j4 j5 j6 j7 j8", 9, c.weights, c.weightCount,
                                std::to_string(c.influences), c.v, 1) +
                           "</library_controllers>";
        ASSERT_TRUE(Import(model, body).m_complete);
        const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
        ASSERT_EQ(geometry->m_weightCount, 1);
        EXPECT_THAT(WeightRows(*geometry), Pointwise(FloatNear(1e-6f), c.row));
        // Every joint is new: the palette is the reserved origin and the nine joints.
        EXPECT_EQ(model.m_bones->m_count, 10);
    }
}

// The rule above, written plainly: each influence goes before the first of
// the eight pairs (unused ones are (0, 0)) whose weight it exceeds by more
// than 1e-6, the last pair dropping out; then the row is renormalised.
std::vector<float> PlainWeightRow(const std::vector<std::pair<float, float>>& influences) {
    std::vector<std::pair<float, float>> row(8, {0.0f, 0.0f});
    for (const auto& [bone, weight] : influences)
        for (size_t slot = 0; slot < row.size(); ++slot)
            if (weight > row[slot].second + 0.000001f) {
                row.insert(row.begin() + static_cast<std::ptrdiff_t>(slot), {bone, weight});
                row.pop_back();
                break;
            }
    float sum = 0.0f;
    for (const auto& pair : row) sum += pair.second;
    std::vector<float> values;
    for (const auto& [bone, weight] : row) {
        values.push_back(bone);
        values.push_back(sum > 0.0f ? weight / sum : weight);
    }
    return values;
}

// A large skin (its rows shared between two cores, its lists read ahead)
// gives every vertex exactly the row of the plain rule, with weights that
// tie, nearly tie, are tiny, negative or more than eight, and with joint and
// weight indices that point outside their sources.
TEST_F(ColladaDocument, LargeSkinRowsFollowThePlainRule) {
    constexpr int POSITIONS = 3 * 14000;
    constexpr int JOINTS = 12;
    const float WEIGHTS[] = {0.5f, 0.5000005f, 0.5000015f, 0.4999995f, 0.25f, 0.25f, 0.1f, 0.0000005f, 0.000002f,
                             -0.2f, 0.3f, 0.75f, 0.0f, 1.0f, 0.125f, 0.1250001f};
    std::mt19937 random(21);
    std::string positions, indices, weights, vcount, v;
    for (int i = 0; i < POSITIONS; ++i) {
        positions += "0 0 0 ";
        indices += std::to_string(i) + " ";
    }
    for (float weight : WEIGHTS) weights += std::to_string(weight) + " ";
    // The weights as the import reads them (the text above is rounded to six places).
    std::vector<float> weightValues;
    collada::ParseFloatList(weights, INT64_MAX, weightValues);
    std::vector<std::vector<float>> expected;
    for (int position = 0; position < POSITIONS; ++position) {
        const int count = static_cast<int>(random() % 13);
        vcount += std::to_string(count) + " ";
        std::vector<std::pair<float, float>> influences;
        for (int i = 0; i < count; ++i) {
            int joint = static_cast<int>(random() % (JOINTS + 2)) - 1;  // -1 and JOINTS point outside
            int weight = static_cast<int>(random() % (std::size(WEIGHTS) + 1));  // the last points outside
            v += std::to_string(joint) + " " + std::to_string(weight) + " ";
            if (joint >= 0 && joint < JOINTS && weight < static_cast<int>(std::size(WEIGHTS)))
                influences.emplace_back(static_cast<float>(joint + 1), weightValues[static_cast<size_t>(weight)]);
        }
        expected.push_back(PlainWeightRow(influences));
    }
    std::string joints;
    for (int j = 0; j < JOINTS; ++j) joints.append("j").append(std::to_string(j)).append(" ");
    std::string body =
        "<library_geometries><geometry id=\"G\"><mesh><source id=\"P\"><float_array count=\"" + std::to_string(3 * POSITIONS) +
        "\">" + positions + "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
        "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices><triangles count=\"" +
        std::to_string(POSITIONS / 3) + "\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/><p>" + indices +
        "</p></triangles></mesh></geometry></library_geometries><library_controllers>" +
        Skin("S", joints, JOINTS, weights, static_cast<int>(std::size(WEIGHTS)), vcount, v, POSITIONS) +
        "</library_controllers>";
    CModelData model;
    ASSERT_TRUE(Import(model, body).m_complete);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    ASSERT_EQ(geometry->m_weightCount, POSITIONS);  // vertex k is position k
    const std::vector<float> rows = WeightRows(*geometry);
    for (int vertex = 0; vertex < POSITIONS; ++vertex) {
        const std::vector<float> row(rows.begin() + vertex * 16, rows.begin() + (vertex + 1) * 16);
        ASSERT_EQ(row, expected[static_cast<size_t>(vertex)]) << "vertex " << vertex;
    }
}

// A second skin that mixes known and new joints refers to the palette
// positions of its joints, not to their places in its own joint list.
TEST_F(ColladaDocument, SecondSkinMapsItsJointsToPalettePositions) {
    CModelData model;
    std::string body = std::string(GEOMETRY) + "<library_controllers>" +
                       Skin("S", "a b", 2, "1", 1, "1", "1 0", 1) +          // b: palette 2
                       Skin("T", "c b", 2, "0.5 0.25", 2, "2", "0 0 1 1", 1) +  // c new (palette 3), b known (palette 2)
                       "</library_controllers>";
    body.replace(body.rfind("source=\"#G\""), 11, "source=\"#H\"");
    ASSERT_TRUE(Import(model, body).m_complete);
    ASSERT_EQ(model.m_bones->m_count, 4);
    EXPECT_EQ(At<CBone>(model.m_bones, 3)->m_name.View(), u"c");
    EXPECT_THAT(WeightRows(*At<CGeometry>(model.m_geometries, 0)),
                ElementsAre(2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(WeightRows(*At<CGeometry>(model.m_geometries, 1)),
                Pointwise(FloatNear(1e-6f), std::vector<float>{3, 0.5f / 0.75f, 2, 0.25f / 0.75f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Two nodes naming the same joint: the first takes it, the second gets a bone of its own.
TEST_F(ColladaDocument, DuplicateSidKeepsTheFirstPlaceInTheTree) {
    CModelData model;
    std::string body = std::string(GEOMETRY) + "<library_controllers>" + Skin("S", "j", 1, "1", 1, "1", "0 0", 1) +
                       "</library_controllers><library_visual_scenes><visual_scene id=\"s\">"
                       "<node id=\"first\" sid=\"j\" type=\"JOINT\"><node id=\"inner\" sid=\"j\" type=\"JOINT\"/></node>"
                       "<node id=\"second\" sid=\"j\" type=\"node\"><matrix sid=\"local\">2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</matrix></node>"
                       "</visual_scene></library_visual_scenes>";
    ASSERT_TRUE(Import(model, body).m_complete);
    const CBone* joint = At<CBone>(model.m_bones, 1);
    EXPECT_EQ(joint->m_id.View(), u"first");
    ASSERT_EQ(model.m_boneRoots->m_count, 2);
    EXPECT_EQ(At<CBone>(model.m_boneRoots, 0), joint);
    const CBone* inner = At<CBone>(joint->m_children, 0);
    EXPECT_NE(inner, joint);  // never its own child
    EXPECT_EQ(inner->m_id.View(), u"inner");
    const CBone* second = At<CBone>(model.m_boneRoots, 1);
    EXPECT_NE(second, joint);
    EXPECT_EQ(second->m_type, 0);                     // "node" in lower case
    // Every transform element counts, whatever its sid.
    EXPECT_THAT(Matrix(second->m_jointMatrix), ElementsAre(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
    EXPECT_EQ(model.m_bones->m_count, 2);
}

// Required data missing: the import stops there and keeps what it appended.
TEST_F(ColladaDocument, MissingRequiredDataStopsTheImport) {
    CModelData model;
    collada::CColladaReport report = Import(model,
        "<library_materials><material id=\"ok\"><instance_effect url=\"#e\"/></material>"
        "<material id=\"broken\"/></library_materials>" + std::string(GEOMETRY));
    EXPECT_TRUE(report.m_loaded);
    EXPECT_FALSE(report.m_complete);
    EXPECT_THAT(report.m_problem, HasSubstr("instance_effect"));
    EXPECT_EQ(model.m_modelId.View(), u"doc");
    ASSERT_EQ(model.m_materials->m_count, 1);
    EXPECT_EQ(At<CMaterial>(model.m_materials, 0)->m_name.View(), u"ok");
    EXPECT_EQ(model.m_geometries->m_count, 0);  // later steps do not run
    EXPECT_EQ(model.m_animations->m_count, 0);
}

}  // namespace

// Names written in CP932 whose second bytes are ASCII punctuation: "ボーン"
// (83 7B 81 5B 83 93), "ゾ" (83 5D), "ソ" (83 5C), "表" (95 5C), "ポ" (83 7C).
// The fixtures cp932_names.mdl/.ani/.cdr are CP932 bytes; each name must come
// back whole, also between the bracket forms of keys and values.
#include "assets/AnimationFileReader.h"
#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "assets/KeyLines.h"
#include "assets/ModelFileReader.h"
#include "platform/base/fs.h"

#include "AssetTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace assets;

namespace {

// Typed accessor for the i-th pointer of any CArray, which keeps the assertions below short.
template <class T> T* At(const CArray* array, int64_t i) { return array->PointerAt<T>(i); }

// SplitKeyLine must step over a two-byte character as one unit, so a trailing byte that equals a
// separator or bracket byte ends neither the key nor the value.
TEST(Cp932Names, KeyLinesSplitAtCharacterBoundaries) {
    struct Case {
        std::string line;
        std::string key;
        std::string value;
    } cases[] = {
        {"MATERIAL_NAME \x83\x7b\x81\x5b\x83\x93", "MATERIAL_NAME", "\x83\x7b\x81\x5b\x83\x93"},  // ボーン
        {"[TEXTURE_ID] [\x83\x5d]", "TEXTURE_ID", "\x83\x5d"},                                    // [ゾ]
        {"<A> <\x83\x5c\x95\x5c>", "A", "\x83\x5c\x95\x5c"},                                       // ソ表
        {"A \x83\x7c]tail", "A", "\x83\x7c"},  // ポ then a real ']' ends the token
        {"A \x83", "A", "\x83"},              // a lead byte at the line's end stays a byte
    };
    // The value comes back without the surrounding brackets of either bracket form, and each
    // failing line is printed with its result.
    for (const Case& test : cases) {
        CKeyLine keyLine = SplitKeyLine(test.line, OUTER_SEPARATORS);
        EXPECT_EQ(keyLine.m_key, test.key) << test.line;
        EXPECT_EQ(keyLine.m_value, test.value) << test.line;
    }
}

// Every id, name and path in this model is read as CP932 and must convert to the expected UTF-16
// text.
TEST(Cp932Names, ModelFileKeepsEveryName) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("cp932_names.mdl")));
    EXPECT_EQ(model.m_modelId.View(), u"ボーン表");
    EXPECT_EQ(model.m_colliderFilePath.View(), u"ソ表.cdr");

    ASSERT_EQ(model.m_materials->m_count, 2);
    EXPECT_EQ(At<CMaterial>(model.m_materials, 0)->m_name.View(), u"ボーン");
    EXPECT_EQ(At<CMaterial>(model.m_materials, 0)->m_textureName.View(), u"ゾ");
    EXPECT_EQ(At<CMaterial>(model.m_materials, 1)->m_name.View(), u"ポ");
    EXPECT_EQ(At<CMaterial>(model.m_materials, 1)->m_textureName.View(), u"表");
    ASSERT_EQ(model.m_textures->m_count, 2);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_id.View(), u"ゾ");
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"ソ表.png");
    EXPECT_EQ(At<CTexture>(model.m_textures, 1)->m_id.View(), u"表");
    // The backslash is kept as read in the texture file name; turning it into a folder separator
    // is left to NativePath.
    EXPECT_EQ(At<CTexture>(model.m_textures, 1)->m_fileName.View(), u"tex\\ソ表.png");

    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    EXPECT_EQ(geometry->m_id.View(), u"ゾーン");
    ASSERT_EQ(geometry->m_floatArrays->m_count, 2);
    EXPECT_EQ(At<CFloatArray>(geometry->m_floatArrays, 0)->m_id.View(), u"ソース");
    EXPECT_EQ(At<CFloatArray>(geometry->m_floatArrays, 1)->m_id.View(), u"表ポ");
    ASSERT_EQ(geometry->m_polygons->m_count, 2);
    const CPolygonData* first = At<CPolygonData>(geometry->m_polygons, 0);
    EXPECT_EQ(first->m_materialId.View(), u"ボーン");
    EXPECT_EQ(first->m_vertexSourceId.View(), u"ソース");
    // The polygon lists exactly one texcoord source, and its id equals the second float array's
    // id.
    ASSERT_EQ(first->TexcoordSourceCount(), 1);
    EXPECT_EQ(first->TexcoordSourceId(0)->View(), u"表ポ");
    EXPECT_EQ(At<CPolygonData>(geometry->m_polygons, 1)->m_materialId.View(), u"ポ");

    ASSERT_EQ(model.m_bones->m_count, 2);
    const CBone* root = At<CBone>(model.m_bones, 0);
    const CBone* child = At<CBone>(model.m_bones, 1);
    EXPECT_EQ(root->m_name.View(), u"ボーン");
    EXPECT_EQ(root->m_id.View(), u"ボーンID");
    EXPECT_EQ(child->m_name.View(), u"ゾ");
    EXPECT_EQ(child->m_id.View(), u"ゾ");
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    EXPECT_EQ(At<CBone>(model.m_boneRoots, 0), root) << "the tree found its palette bones by their names";
    // The child hangs under the root, so linking the hierarchy also matched names whose bytes
    // include separator-like values.
    ASSERT_EQ(root->m_children->m_count, 1);
    EXPECT_EQ(At<CBone>(root->m_children, 0), child);
}

// Loading the clip onto the same model exercises both the model-id check and the bone lookup with
// CP932 text.
TEST(Cp932Names, AnimationTargetsFindTheirBones) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("cp932_names.mdl")));
    ASSERT_TRUE(ReadAnimationFile(&model, FixturePath("cp932_names.ani")));
    ASSERT_EQ(model.m_animations->m_count, 1) << "TARGET_MODEL_ID ボーン表 names this model";
    const CAnimation* clip = At<CAnimation>(model.m_animations, 0);
    EXPECT_EQ(clip->m_id.View(), u"歩ポ");
    ASSERT_EQ(clip->m_tracks->m_count, 2);
    const CAnimationTrack* first = At<CAnimationTrack>(clip->m_tracks, 0);
    const CAnimationTrack* second = At<CAnimationTrack>(clip->m_tracks, 1);
    EXPECT_EQ(first->m_target.View(), u"ゾ");
    // Tracks resolve by bone id: the first finds entry 1, and the second finds the root through
    // its id, which differs from its name.
    EXPECT_EQ(first->m_bone, At<CBone>(model.m_bones, 1));
    EXPECT_EQ(first->m_poseMatrices->m_count, 2);
    EXPECT_EQ(second->m_target.View(), u"ボーンID");
    EXPECT_EQ(second->m_bone, At<CBone>(model.m_bones, 0));
    EXPECT_EQ(second->m_poseMatrices->m_count, 1) << "<POSE_MATRIX_END> ends the list";
}

// Collider names go through the same conversion, and BuildRecords must then find the mesh's
// position source by its CP932 id.
TEST(Cp932Names, ColliderFileKeepsItsNames) {
    CColliderSet set;
    ASSERT_TRUE(ReadColliderFile(&set, FixturePath("cp932_names.cdr")));
    EXPECT_EQ(set.m_name.View(), u"ボーン表");
    ASSERT_EQ(set.m_colliders->m_count, 2);
    CCollider* mesh = At<CCollider>(set.m_colliders, 0);
    EXPECT_EQ(mesh->m_id.View(), u"ボーン");
    EXPECT_EQ(mesh->m_type, COLLIDER_TYPE_MESH);
    EXPECT_EQ(At<CCollider>(set.m_colliders, 1)->m_id.View(), u"ゾ表ポ");
    EXPECT_EQ(At<CCollider>(set.m_colliders, 1)->m_radius, 0.5f);
    set.BuildRecords();
    // One triangle: corner 1 takes x = 1 and corner 2 takes y = 1 from that position source.
    ASSERT_EQ(mesh->m_cornerCount, 3);
    EXPECT_EQ(mesh->m_meshVertices[1].m_position[0], 1.0f) << "the block found its positions by id";
    EXPECT_EQ(mesh->m_meshVertices[2].m_position[1], 1.0f);
}

// A '\' in a path read from a file is a folder separator, but only as a
// character: "ソ" and "表" end in the byte 5C, which must not split them.
TEST(Cp932Names, PathsSeparateFoldersAtBackslashCharactersOnly) {
    // Only whole backslash characters become '/'; a character whose trailing byte is 5C passes
    // through unchanged.
    EXPECT_EQ(platform::fs::NativePath(u"ソ表.png"), "ソ表.png");
    EXPECT_EQ(platform::fs::NativePath(u"tex\\ソ表\\表.cdr"), "tex/ソ表/表.cdr");
}

}  // namespace

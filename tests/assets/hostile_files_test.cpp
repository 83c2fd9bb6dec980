// Files from modders and the internet: whatever they hold, the readers end
// cleanly, stay in bounds and allocate no more than the file can justify.
// Run under AddressSanitizer (the fuzz build) these also catch stray reads.
#include "assets/AnimationFileReader.h"
#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "assets/ModelFileReader.h"

#include "AssetTestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace assets;

namespace {

template <class T> T* At(const CArray* array, int64_t i) { return array->PointerAt<T>(i); }

// Counts written in the file are never trusted for memory: index lines keep
// what they hold, and a weights table of 2,000,000,000 rows is refused by the
// read's budget, which ends the input there (the open blocks add nothing).
TEST(HostileFiles, HugeCountsInAModel) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("huge_counts.mdl")));
    ASSERT_EQ(model.m_materials->m_count, 1);
    EXPECT_EQ(At<CMaterial>(model.m_materials, 0)->m_name.View(), u"kept");
    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    EXPECT_EQ(geometry->m_vertexCount, 2000000000);
    const CPolygonData* polygons = At<CPolygonData>(geometry->m_polygons, 0);
    EXPECT_EQ(polygons->m_vertexIndices->m_count, 3);
    EXPECT_EQ(polygons->TexcoordSourceCount(), 1);
}

TEST(HostileFiles, HugeFloatArrayCountEndsTheRead) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("huge_float_count.mdl")));
    EXPECT_EQ(model.m_modelId.View(), u"before_the_count");
    EXPECT_EQ(model.m_geometries->m_count, 0);
    EXPECT_EQ(model.m_textures->m_count, 0);
}

TEST(HostileFiles, HugeCountsInAColliderFile) {
    CColliderSet set;
    ASSERT_TRUE(ReadColliderFile(&set, FixturePath("huge_counts.cdr")));
    ASSERT_EQ(set.m_colliders->m_count, 1);
    CCollider* mesh = At<CCollider>(set.m_colliders, 0);
    EXPECT_EQ(mesh->m_cornerCount, 3);  // the indices stored, not the count claimed
    set.BuildRecords();
    EXPECT_EQ(mesh->m_cornerCount, 3);
    EXPECT_EQ(At<CColliderPolygon>(mesh->m_polygons, 0)->m_recordCount, 3);
}

TEST(HostileFiles, HugeChildCountsEndAtTheEndOfTheFile) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("huge_child_count.mdl")));
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    const CBone* root = At<CBone>(model.m_boneRoots, 0);
    ASSERT_EQ(root->m_children->m_count, 1);
    const CBone* child = At<CBone>(root->m_children, 0);
    ASSERT_EQ(child->m_children->m_count, 1);
    EXPECT_EQ(At<CBone>(child->m_children, 0)->m_name.View(), u"grandchild");
}

// Nested deeper than a recursive reader's call stack could follow.
TEST(HostileFiles, DeepBoneTree) {
    constexpr int DEPTH = 20000;
    std::string text = "BONE\n";
    for (int i = 0; i < DEPTH; ++i) text += "BONE_NAME b\nCHILD_COUNT 1\n";
    CTempFile file("deep.mdl", text);
    auto model = std::make_unique<CModelData>();
    ASSERT_TRUE(ReadModelFile(model.get(), file.Path()));
    ASSERT_EQ(model->m_boneRoots->m_count, 1);
    int depth = 0;
    for (const CBone* bone = At<CBone>(model->m_boneRoots, 0); bone; bone = At<CBone>(bone->m_children, 0)) ++depth;
    EXPECT_EQ(depth, DEPTH);
    model.reset();  // destroying the chain must not recurse either
}

// Random bytes and random key soup: nothing to check but that every reader
// returns and the records it made can be built and destroyed.
TEST(HostileFiles, BinaryJunkAndKeySoup) {
    const char* words[] = {"GEOMETRY_BEGIN", "GEOMETRY_END", "FLOAT_ARRAY_BEGIN", "FLOAT_ARRAY_END", "FLOAT_ARRAY",
                           "FLOAT_ARRAY_FLOAT_COUNT", "FLOAT_ARRAY_COUNT", "POLYGON_DATA_BEGIN", "POLYGON_DATA_END",
                           "VERTEX_INDEX_COUNT", "NORMAL_INDEX_COUNT", "WEIGHTS_BEGIN", "WEIGHTS_SIZE",
                           "APPLY_BONE_NUM", "WEIGHTS_END", "BONE", "BONE_NAME", "CHILD_COUNT", "BONE_ARRAY",
                           "ANIMATION_BEGIN", "POSE_MATRIX", "KEY_TIME", "ANIMATION_END", "COLLIDER_TYPE",
                           "-1", "3", "99999", "0", "1.5", "\x83", "<", "[", "\t", "\r"};
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 3000; ++i) {
            if (round % 2 == 0) {
                text += static_cast<char>(random() % 256);
            } else {
                text += words[random() % std::size(words)];
                text += (random() % 3 == 0) ? '\n' : ' ';
            }
        }
        CTempFile file("junk", text);
        CModelData model;
        EXPECT_TRUE(ReadModelFile(&model, file.Path()));
        EXPECT_TRUE(ReadAnimationFile(&model, file.Path()));
        CColliderSet set;
        EXPECT_TRUE(ReadColliderFile(&set, file.Path()));
        set.BuildRecords();
        CColliderSet instance;
        instance.MakeInstanceOf(set, nullptr);
    }
}

}  // namespace

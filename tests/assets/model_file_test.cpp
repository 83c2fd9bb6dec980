/*
 * Tests ReadModelFile against fixture .mdl files and one temporary file, checking the CModelData
 * it fills one field at a time. Small helpers turn the reader's containers into std::vector so
 * gmock matchers can compare them. Each test starts from a fresh CModelData, asserts the read
 * result, then walks materials, textures, geometries, polygon data, weight tables, and the bone
 * palette and tree. Most cases fix how the reader treats unusual input: short or empty value
 * lines, counts that disagree with the data, keys in an unexpected order, and files that end
 * inside a block.
 */
#include "assets/ModelFileReader.h"

#include "AssetTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace assets;

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Element i of a pointer collection, seen as T; the caller picks T to match what that collection
// holds (materials, textures, geometries, polygon data or bones).
template <class T> T* At(const CArray* array, int64_t i) { return array->PointerAt<T>(i); }

std::vector<int32_t> Ints(const CArray* array) {
    std::vector<int32_t> values;
    // Reads each of the m_count elements as int32_t, in stored order; an empty array gives an
    // empty vector, which an empty ElementsAre() matches.
    for (int64_t i = 0; i < array->m_count; ++i) values.push_back(*array->GetAs<int32_t>(i));
    return values;
}

std::vector<float> Floats(const CFloatArray* array) {
    std::vector<float> values;
    // The outer bound is the tuple count and each tuple adds TupleSize() values: two tuples of
    // size 3 give 6 floats. A tuple size of 0 gives an empty vector whatever the count.
    for (int64_t i = 0; i < array->m_values->m_count; ++i)
        for (int k = 0; k < array->TupleSize(); ++k) values.push_back(array->Tuple(i)[k]);
    return values;
}

// Copies exactly 16 floats, so the pointer must reach a full 4x4 matrix; the expectations below
// list them in stored order.
std::vector<float> Matrix(const float* values) { return std::vector<float>(values, values + 16); }

// Compared against whole matrices that the fixture leaves at identity.
const std::vector<float> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One block of every kind, each field checked, so a change in any field mapping shows up here
// first.
TEST(ReadModelFile, SmallModelFieldByField) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("small_model.mdl")));
    EXPECT_EQ(model.m_modelId.View(), u"model1");
    EXPECT_EQ(model.m_colliderFilePath.View(), u"model1.cdr");

    // Counts are asserted before At is used, so At never indexes past the end of a collection.
    ASSERT_EQ(model.m_materials->m_count, 1);
    CMaterial* material = At<CMaterial>(model.m_materials, 0);
    EXPECT_EQ(material->m_name.View(), u"skin");
    EXPECT_EQ(material->m_textureName.View(), u"tex0");
    EXPECT_THAT(material->m_diffuse, ElementsAre(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_THAT(material->m_ambient, ElementsAre(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_THAT(material->m_specular, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_THAT(material->m_emission, ElementsAre(0.0f, 0.0f, 0.0f, 1.0f));

    ASSERT_EQ(model.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_id.View(), u"tex0");
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"skin.png");

    ASSERT_EQ(model.m_geometries->m_count, 1);
    CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    EXPECT_EQ(geometry->m_id.View(), u"body");
    EXPECT_EQ(geometry->m_vertexCount, 3);
    // The bind shape matrix differs from identity only at indices 12 and 14 (0.5 and -2).
    EXPECT_THAT(Matrix(geometry->m_bindShapeMatrix),
                ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, -2, 1));
    ASSERT_EQ(geometry->m_floatArrays->m_count, 1);
    // Looked up by id; it is the same id that the polygon block names as its vertex source below.
    CFloatArray* positions = geometry->FindFloatArray(u"pos");
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->TupleSize(), 3);
    EXPECT_THAT(Floats(positions), ElementsAre(0, 0, 0, 1, 0, 0, 0, 1, 0));
    ASSERT_EQ(geometry->m_polygons->m_count, 1);
    CPolygonData* polygons = At<CPolygonData>(geometry->m_polygons, 0);
    EXPECT_EQ(polygons->m_materialId.View(), u"skin");
    EXPECT_EQ(polygons->m_vertexSourceId.View(), u"pos");
    // Without a normal source key the id stays empty, yet the normal index array still exists with
    // count 0, as the next checks show.
    EXPECT_TRUE(polygons->m_normalSourceId.IsEmpty());
    EXPECT_THAT(Ints(polygons->m_vertexIndices), ElementsAre(0, 1, 2));
    EXPECT_EQ(polygons->m_normalIndices->m_count, 0);
    // No weights block: the table pointer is null and the row count is 0, and the two go together.
    EXPECT_EQ(geometry->m_weights, nullptr);
    EXPECT_EQ(geometry->m_weightCount, 0);

    ASSERT_EQ(model.m_bones->m_count, 1);
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    CBone* root = At<CBone>(model.m_bones, 0);
    // The palette and the root list hold the same pointer, so a change made through either one
    // reaches the other.
    EXPECT_EQ(At<CBone>(model.m_boneRoots, 0), root);  // one object in both collections
    EXPECT_EQ(root->m_name.View(), u"root");
    EXPECT_EQ(root->m_id.View(), u"root_id");
    EXPECT_EQ(root->m_type, 2);
    EXPECT_EQ(root->m_parent, nullptr);
    EXPECT_EQ(root->m_children->m_count, 0);
    // The inverse bind and joint matrices differ only at index 14 (-1 against 1).
    EXPECT_THAT(Matrix(root->m_invBindMatrix), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1));
    EXPECT_THAT(Matrix(root->m_jointMatrix), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1));
    EXPECT_EQ(model.m_animations->m_count, 0);
}

// A failed open returns false and leaves the model at its default state.
TEST(ReadModelFile, UnopenableFileLeavesTheModelEmpty) {
    CModelData model;
    EXPECT_FALSE(ReadModelFile(&model, FixturePath("no_such_file.mdl")));
    EXPECT_FALSE(ReadModelFile(&model, FixturePath("")));  // a directory
    // After two failed reads the id is still empty and no geometry has been added.
    EXPECT_TRUE(model.m_modelId.IsEmpty());
    EXPECT_EQ(model.m_geometries->m_count, 0);
}

// Bracketed keys, CR LF line ends, CP932 names, a tab-indented key outside a
// bone block, a lower-case key and a block cut off by the end of the file.
TEST(ReadModelFile, KeyFormsAndCutOffBlocks) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("key_forms.mdl")));
    // The CP932 name arrives as UTF-16.
    EXPECT_EQ(model.m_modelId.View(), u"モデル");
    // Backslashes in the path are kept exactly as written in the file.
    EXPECT_EQ(model.m_colliderFilePath.View(), u"..\\colliders\\model.cdr");
    EXPECT_EQ(model.m_materials->m_count, 0);
    ASSERT_EQ(model.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_id.View(), u"肌");
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"skin.png");
}

// Each row of the table below is one float array of the fixture, found by its id.
TEST(ReadModelFile, FloatArrayCases) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("float_arrays.mdl")));
    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // A tupleSize of 0 with no values marks an array that exists but holds nothing.
    struct Case {
        const char16_t* id;
        int tupleSize;
        std::vector<float> values;
    };
    // Tuple sizes 2, 3 and 4 are kept, while 1 and 5 leave the array empty. short_line holds 6
    // values for 2 tuples of 3, so its last two numbers were missing and read as 0. extra_numbers
    // keeps one tuple of 2; numbers past the count are not stored.
    const Case cases[] = {
        {u"triples", 3, {1, 2, 3, 4, 5, 6}},
        {u"pairs", 2, {0.5f, -1, 20, 0.25f}},
        {u"quads", 4, {1, 0, 0, 1}},
        {u"short_line", 3, {7, 8, 9, 10, 0, 0}},  // missing numbers count 0
        {u"extra_numbers", 2, {1, 2}},
        {u"tuple_size_1", 0, {}},
        {u"tuple_size_5", 0, {}},
        {u"count_0", 0, {}},
        {u"before_count", 0, {}},  // FLOAT_ARRAY before FLOAT_ARRAY_COUNT is skipped
        {u"no_numbers", 2, {0, 0, 0, 0}},
        {u"replaced", 3, {4, 5, 6}},
        {u"cut_line", 2, {1.5f, 2}},  // the line is cut in "2.5"
        {u"bracketed_key", 0, {}},    // square brackets are no separators here
    };
    // Rejected arrays still count, so the total equals the number of cases; an array the reader
    // drops or adds fails here before the loop.
    EXPECT_EQ(geometry->m_floatArrays->m_count, static_cast<int64_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Tags each failure with the case index, since the loop runs many checks per case.
        SCOPED_TRACE(i);
        const CFloatArray* array = geometry->FindFloatArray(c.id);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->TupleSize(), c.tupleSize);
        EXPECT_THAT(Floats(array), ElementsAreArray(c.values));
    }
}

TEST(ReadModelFile, PolygonDataKeysAndIndexLines) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("polygon_data.mdl")));
    ASSERT_EQ(model.m_materials->m_count, 2);
    // FindMaterial returns the same object that the collection holds at index 0.
    EXPECT_EQ(model.FindMaterial(u"first"), At<CMaterial>(model.m_materials, 0));
    // The second material block stays a separate entry with its own texture name.
    EXPECT_EQ(At<CMaterial>(model.m_materials, 1)->m_textureName.View(), u"duplicate");

    ASSERT_EQ(model.m_geometries->m_count, 1);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    ASSERT_EQ(geometry->m_polygons->m_count, 2);
    const CPolygonData* polygons = At<CPolygonData>(geometry->m_polygons, 0);
    EXPECT_EQ(polygons->m_materialId.View(), u"first");
    // NORMAL_INDEX_COUNT 0 reads no value line, so the next line is a key again.
    EXPECT_EQ(polygons->m_vertexSourceId.View(), u"not_a_value_line");
    EXPECT_EQ(polygons->m_normalSourceId.View(), u"nrm");
    EXPECT_EQ(polygons->m_colorSourceId.View(), u"col");
    EXPECT_THAT(Ints(polygons->m_vertexIndices), ElementsAre(0, 1, 2, 3, 4));  // all five, whatever the count says
    EXPECT_EQ(polygons->m_normalIndices->m_count, 0);
    // A negative index is stored exactly as it was read.
    EXPECT_THAT(Ints(polygons->m_colorIndices), ElementsAre(5, -6));
    EXPECT_THAT(Ints(polygons->m_texcoordIndices), ElementsAre(7));
    // Texture coordinate source ids are kept in the order they appear.
    ASSERT_EQ(polygons->TexcoordSourceCount(), 2);
    EXPECT_EQ(polygons->TexcoordSourceId(0)->View(), u"uv0");
    EXPECT_EQ(polygons->TexcoordSourceId(1)->View(), u"uv1");
    // The second polygon block of the geometry is read on its own and keeps its own material id.
    EXPECT_EQ(At<CPolygonData>(geometry->m_polygons, 1)->m_materialId.View(), u"second");
}

TEST(ReadModelFile, WeightsTables) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("weights.mdl")));
    constexpr float B = 0.00001f;  // added to every stored bone index
    // The first min(p, 8) pairs of every row are stored (a missing number
    // counts 0, so such a pair reads (B, 0)); the others stay (0, 0).
    struct Case {
        const char16_t* geometry;
        int32_t rows;
        int pairsPerVertex;
        std::vector<std::pair<int, CBoneWeight>> pairs;  // (row * 8 + pair, expected) where not (B, 0)
    };
    // Each row names one geometry of the fixture in file order, with its row count, its pairs per
    // vertex and the pairs that differ from the default.
    const Case cases[] = {
        {u"eight_pairs", 2, 8, {{0, {2 + B, 0.75f}}, {1, {1 + B, 0.25f}}, {8, {3 + B, 1}}}},
        {u"three_pairs", 2, 3, {{0, {1 + B, 0.5f}}, {1, {2 + B, 0.5f}}, {8, {4 + B, 1}}, {9, {5 + B, 0}}, {10, {6 + B, 0}}}},
        {u"ten_pairs", 1, 8,  // pairs 9 and 10 dropped
         {{1, {1 + B, 0}}, {2, {2 + B, 0}}, {3, {3 + B, 0}}, {4, {4 + B, 0}}, {5, {5 + B, 0}}, {6, {6 + B, 0}}, {7, {7 + B, 0.5f}}}},
        {u"short_line", 2, 1, {{0, {4 + B, 0}}}},
        {u"size_without_table", 0, 0, {}},
        {u"apply_before_size", 0, 0, {}},
    };
    ASSERT_EQ(model.m_geometries->m_count, static_cast<int64_t>(std::size(cases)));
    for (int64_t g = 0; g < model.m_geometries->m_count; ++g) {
        SCOPED_TRACE(g);
        const Case& c = cases[g];
        const CGeometry* geometry = At<CGeometry>(model.m_geometries, g);
        ASSERT_EQ(geometry->m_id.View(), c.geometry);
        ASSERT_EQ(geometry->m_weightCount, c.rows);
        // The table is allocated exactly when there are rows, so size_without_table and
        // apply_before_size allocate nothing.
        ASSERT_EQ(geometry->m_weights == nullptr, c.rows == 0);
        // Walks the flat table row by row, BONE_PAIRS_PER_ROW pairs per row.
        for (int i = 0; i < c.rows * BONE_PAIRS_PER_ROW; ++i) {
            // Default expectation: for three_pairs, indices 0 to 2 and 8 to 10 default to (B, 0),
            // while 3 to 7 and 11 to 15 stay (0, 0). The listed pairs then override 0, 1, 8, 9 and
            // 10.
            CBoneWeight expected = i % BONE_PAIRS_PER_ROW < c.pairsPerVertex ? CBoneWeight{B, 0} : CBoneWeight{0, 0};
            for (const auto& [index, pair] : c.pairs)
                if (index == i) expected = pair;
            // Exact float comparison: the stored index must equal the parsed number plus B bit for
            // bit.
            EXPECT_EQ(geometry->m_weights[i].m_boneIndex, expected.m_boneIndex) << "pair " << i;
            EXPECT_EQ(geometry->m_weights[i].m_weight, expected.m_weight) << "pair " << i;
        }
    }
    // Row 1 starts at flat index 8, where eight_pairs stores bone 3 plus the bias.
    EXPECT_EQ(At<CGeometry>(model.m_geometries, 0)->WeightsRow(1)[0].m_boneIndex, 3.0f + 0.00001f);
    // eight_pairs has 2 rows, so asking for row 2 returns null instead of a pointer past the
    // table.
    EXPECT_EQ(At<CGeometry>(model.m_geometries, 0)->WeightsRow(2), nullptr);
}

TEST(ReadModelFile, BoneTreeOfDepthThree) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("bone_tree.mdl")));
    EXPECT_EQ(model.m_modelId.View(), u"after_tree");  // the tree ends at its last CHILD_COUNT
    ASSERT_EQ(model.m_bones->m_count, 3);
    // The three bones are found by name in the palette; all three are also placed in the tree
    // below.
    CBone* hips = model.FindBoneByName(u"hips");
    CBone* spine = model.FindBoneByName(u"spine");
    CBone* hand = model.FindBoneByName(u"hand_l");
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    EXPECT_EQ(At<CBone>(model.m_boneRoots, 0), hips);
    EXPECT_EQ(hips->m_parent, nullptr);
    EXPECT_EQ(hips->m_type, 2);

    ASSERT_EQ(hips->m_children->m_count, 2);
    EXPECT_EQ(At<CBone>(hips->m_children, 0), spine);
    CBone* leg = At<CBone>(hips->m_children, 1);
    EXPECT_EQ(leg->m_name.View(), u"leg");  // not in the palette: created by its block
    EXPECT_EQ(leg->m_parent, hips);

    EXPECT_EQ(spine->m_parent, hips);
    EXPECT_EQ(spine->m_id.View(), u"spine_id");  // the BONE_ID before its BONE_NAME is ignored
    // Only index 14 of the spine's joint matrix is checked; it holds 3.
    EXPECT_EQ(spine->m_jointMatrix[14], 3.0f);
    ASSERT_EQ(spine->m_children->m_count, 2);
    CBone* armL = At<CBone>(spine->m_children, 0);
    CBone* armR = At<CBone>(spine->m_children, 1);
    EXPECT_EQ(armL->m_id.View(), u"arm_l_id");
    // Bone types are read per bone: this one is 1, while hips is 2.
    EXPECT_EQ(armL->m_type, 1);
    EXPECT_EQ(armR->m_id.View(), u"arm_r_id");
    EXPECT_EQ(armR->m_parent, spine);
    EXPECT_EQ(armR->m_children->m_count, 0);

    ASSERT_EQ(armL->m_children->m_count, 1);
    EXPECT_EQ(At<CBone>(armL->m_children, 0), hand);
    EXPECT_EQ(hand->m_parent, armL);
    EXPECT_EQ(hand->m_id.View(), u"hand_l_id");
    // FindBoneById reaches the same object that the name search found.
    EXPECT_EQ(model.FindBoneById(u"hand_l_id"), hand);
    EXPECT_EQ(Matrix(hand->m_jointMatrix), IDENTITY);
}

// A palette bone named by two tree blocks is placed once; the second block
// makes a new bone, so the tree never gains a cycle or a shared child.
TEST(ReadModelFile, PaletteBoneNamedTwiceIsPlacedOnce) {
    // The palette holds one bone, a. The first tree block places it and gives it one child also
    // named a, which becomes a new bone because a is already placed. The second BONE block starts
    // a second root, again a new bone.
    CTempFile file("twice.mdl",
                   "BONE_ARRAY\na\nBONE\nBONE_NAME a\nCHILD_COUNT 1\nBONE_NAME a\nCHILD_COUNT 0\n"
                   "BONE\nBONE_NAME a\nCHILD_COUNT 0\n");
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, file.Path()));
    CBone* palette = At<CBone>(model.m_bones, 0);
    // Two roots: the palette bone and the bone made by the second block.
    ASSERT_EQ(model.m_boneRoots->m_count, 2);
    EXPECT_EQ(At<CBone>(model.m_boneRoots, 0), palette);
    ASSERT_EQ(palette->m_children->m_count, 1);
    CBone* child = At<CBone>(palette->m_children, 0);
    EXPECT_NE(child, palette);
    EXPECT_EQ(child->m_name.View(), u"a");
    EXPECT_EQ(child->m_parent, palette);
    // The second root is a new object, not the palette bone reused.
    EXPECT_NE(At<CBone>(model.m_boneRoots, 1), palette);
}

TEST(ReadModelFile, ValueLinesAreTakenWhateverTheyHold) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("short_matrices.mdl")));
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    const CBone* bone = At<CBone>(model.m_boneRoots, 0);
    // The inverse bind value line held only 1 and 2; the 14 numbers it lacks read as 0.
    EXPECT_THAT(Matrix(bone->m_invBindMatrix), ElementsAre(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // JOINT_MATRIX takes the CHILD_COUNT line as its value line: no number in it.
    EXPECT_THAT(Matrix(bone->m_jointMatrix), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// The read still returns true; only the blocks that end before the cut are kept, here one material
// and no geometry.
TEST(ReadModelFile, TruncatedFileKeepsItsCompleteBlocks) {
    CModelData model;
    ASSERT_TRUE(ReadModelFile(&model, FixturePath("truncated.mdl")));
    EXPECT_EQ(model.m_modelId.View(), u"truncated");
    ASSERT_EQ(model.m_materials->m_count, 1);
    EXPECT_EQ(model.m_geometries->m_count, 0);
}

}  // namespace

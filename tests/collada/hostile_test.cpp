// Hostile documents: none may crash, read out of bounds, recurse without
// bound or allocate for counts the data does not back. Each case checks what
// the import kept, so a wrong guard shows as a wrong model, not only as a crash.
#include "ColladaTestFiles.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ColladaHostile : public ::testing::Test {
protected:
    // Each test gets its own temporary directory, which Import hands to ImportBody along with the
    // document body.
    CTempDir m_dir;

    collada::CColladaReport Import(CModelData& model, std::string_view body) { return ImportBody(m_dir, model, body); }
};

// Source P claims 2,000,000,000 floats but holds nine, which at stride 3 is three positions.
// Source Huge holds six floats at stride 100, so it has no complete tuple. Of the three triangles
// elements, the first has a NORMAL input at offset 2,000,000,000 naming an absent source, the
// second a negative offset, and only the third is well formed. The skin test below reuses this
// geometry.
constexpr std::string_view MESH_HEAD =
    "<library_geometries><geometry id=\"G\"><mesh>"
    "<source id=\"P\"><float_array count=\"2000000000\">0 0 0 1 0 0 0 1 0</float_array>"
    "<technique_common><accessor stride=\"3\"/></technique_common></source>"
    "<source id=\"Huge\"><float_array count=\"6\">1 2 3 4 5 6</float_array>"
    "<technique_common><accessor stride=\"100\"/></technique_common></source>"
    "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices>"
    "<triangles count=\"2000000000\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/>"
    "<input semantic=\"NORMAL\" source=\"#N\" offset=\"2000000000\"/><p>0 1 2</p></triangles>"
    "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"-7\"/><p>0 1 2</p></triangles>"
    "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/><p>0 1 2</p></triangles>"
    "</mesh></geometry></library_geometries>";

TEST_F(ColladaHostile, CountsFarAboveTheDataAndStridesBeyondTheArray) {
    CModelData model;
    ASSERT_TRUE(Import(model, MESH_HEAD).m_complete);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    EXPECT_EQ(geometry->m_vertexCount, 3);  // what the data holds, not 2,000,000,000 / 3
    ASSERT_EQ(geometry->m_floatArrays->m_count, 1);  // positions; the stride-100 source feeds no corner
    // m_values counts tuples, not floats: three positions, not the nine numbers or the stated
    // count.
    EXPECT_EQ(At<CFloatArray>(geometry->m_floatArrays, 0)->m_values->m_count, 3);
    // Every triangles element gets an entry, even one that yields no corners.
    ASSERT_EQ(geometry->m_polygons->m_count, 3);
    // An offset of 2,000,000,000 makes corners longer than the list: none is complete.
    EXPECT_EQ(At<CPolygonData>(geometry->m_polygons, 0)->m_vertexIndices->m_count, 0);
    // A negative offset feeds no stream.
    EXPECT_EQ(At<CPolygonData>(geometry->m_polygons, 1)->m_vertexIndices->m_count, 0);
    // Only the well-formed element produces corners: 0, 1, 2.
    EXPECT_EQ(At<CPolygonData>(geometry->m_polygons, 2)->m_vertexIndices->m_count, 3);
}

TEST_F(ColladaHostile, SkinIndicesBeyondTheirSourcesAndShortLists) {
    CModelData model;
    std::string body = std::string(MESH_HEAD) +
        "<library_controllers><controller><skin source=\"#G\">"
        "<bind_shape_matrix>1 2 3</bind_shape_matrix>"
        "<source id=\"J\"><Name_array count=\"2000000000\">a b</Name_array></source>"
        "<source id=\"I\"><float_array count=\"20\">2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1 9 9 9 9</float_array></source>"
        "<source id=\"W\"><float_array count=\"2000000000\">0.5 0.25</float_array></source>"
        "<joints><input semantic=\"JOINT\" source=\"#J\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#I\"/></joints>"
        "<vertex_weights count=\"2000000000\">"
        "<input semantic=\"JOINT\" source=\"#J\" offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#W\" offset=\"1\"/>"
        "<vcount>4 2000000000 1</vcount>"
        "<v>1 0 7 0 -1 1 0 99 0 1 1</v></vertex_weights></skin></controller></library_controllers>";
    ASSERT_TRUE(Import(model, body).m_complete);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // The three numbers fill the first three entries and the rest stay zero; the matrix is not
    // padded from identity.
    EXPECT_THAT(Matrix(geometry->m_bindShapeMatrix), ElementsAre(1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // Rows for the three vertices vcount describes, not for the stated count.
    ASSERT_EQ(geometry->m_weightCount, 3);
    // WeightRows gives 16 floats per vertex, eight (palette bone, weight) pairs, so vertex 1
    // starts at 16 and vertex 2 at 32.
    std::vector<float> rows = WeightRows(*geometry);
    // Vertex 0: joint 7 and joint -1 name no joint, weight index 99 no weight;
    // (joint 1, 0.5) stays, as palette bone 2, renormalised to 1.
    EXPECT_THAT(std::vector<float>(rows.begin(), rows.begin() + 4), ElementsAre(2, 1, 0, 0));
    // Vertex 1 claims 2,000,000,000 influences; the list ends after one more pair.
    EXPECT_THAT(std::vector<float>(rows.begin() + 16, rows.begin() + 20), ElementsAre(1, 1, 0, 0));
    // Vertex 2 is owed one pair but only the lone trailing 1 remains, so its row is all zero.
    EXPECT_THAT(std::vector<float>(rows.begin() + 32, rows.end()), ::testing::Each(0.0f));
    // Inverse bind matrices: complete for the first joint only.
    ASSERT_EQ(model.m_bones->m_count, 3);
    EXPECT_EQ(At<CBone>(model.m_bones, 1)->m_invBindMatrix[0], 2.0f);
    // Only floats 16 to 19 remain for the second joint, too few for a matrix, so it keeps
    // IDENTITY.
    EXPECT_EQ(Matrix(At<CBone>(model.m_bones, 2)->m_invBindMatrix), IDENTITY);
}

TEST_F(ColladaHostile, TruncatedNodeAndClipMatrices) {
    CModelData model;
    // Node n's matrix has two numbers and node blank's only whitespace. The animation's time
    // source claims 2,000,000,000 floats but holds two, and its output holds one matrix plus four
    // floats.
    ASSERT_TRUE(Import(model,
        "<library_visual_scenes><visual_scene><node id=\"n\"><matrix sid=\"transform\">1 2</matrix></node>"
        "<node id=\"blank\"><matrix sid=\"transform\">  \n </matrix></node></visual_scene></library_visual_scenes>"
        "<library_animations><animation><source id=\"t\"><float_array count=\"2000000000\">0 1</float_array></source>"
        "<source id=\"m\"><float_array count=\"20\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 5 5 5 5</float_array></source>"
        "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" source=\"#m\"/></sampler>"
        "<channel source=\"#s\" target=\"n\"/></animation></library_animations>").m_complete);
    // The two numbers fill the first two entries; the rest stay zero.
    EXPECT_THAT(Matrix(At<CBone>(model.m_boneRoots, 0)->m_jointMatrix),
                ElementsAre(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Matrix(At<CBone>(model.m_boneRoots, 1)->m_jointMatrix), IDENTITY);  // no numbers: not read
    const CAnimationTrack* track = At<CAnimationTrack>(At<CAnimation>(model.m_animations, 0)->m_tracks, 0);
    // Both key times are kept although only one pose is complete; the two counts are not forced to
    // match.
    EXPECT_EQ(track->m_keyTimes->m_count, 2);
    EXPECT_EQ(track->m_poseMatrices->m_count, 1);
}

// 100,000 nodes each inside the previous one: read without recursion.
TEST_F(ColladaHostile, HundredThousandNestedNodes) {
    constexpr int DEPTH = 100000;
    std::string body = "<library_visual_scenes><visual_scene>";
    // Each opening node with its matrix takes roughly 90 characters, so one reservation covers the
    // whole nesting.
    body.reserve(DEPTH * 90);
    for (int i = 0; i < DEPTH; ++i)
        body += "<node id=\"n" + std::to_string(i) + "\"><matrix sid=\"transform\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>";
    for (int i = 0; i < DEPTH; ++i) body += "</node>";
    body += "</visual_scene></library_visual_scenes>";
    CModelData model;
    collada::CColladaReport report = Import(model, body);
    // On failure the report's problem text is printed with the assertion.
    ASSERT_TRUE(report.m_complete) << report.m_problem;
    ASSERT_EQ(model.m_boneRoots->m_count, 1);
    int depth = 0;
    const CBone* deepest = nullptr;
    // Follows the first child at each level and counts the levels, so a dropped or reordered level
    // shows up as a wrong depth or id.
    for (const CBone* bone = At<CBone>(model.m_boneRoots, 0); bone != nullptr;
         bone = bone->m_children->m_count ? At<CBone>(bone->m_children, 0) : nullptr) {
        deepest = bone;
        ++depth;
    }
    EXPECT_EQ(depth, DEPTH);
    EXPECT_EQ(deepest->m_id.View(), u"n99999");
}

// Records cost far more memory than the text that makes them: documents of
// many tiny records run into the budget and the import stops, keeping what it
// appended.
TEST_F(ColladaHostile, ManyTinyRecordsStopAtTheMemoryBudget) {
    // A body is head, record repeated count times, then tail; kept reads back how many records the
    // model holds.
    struct Case {
        const char* name;
        std::string head, record, tail;
        int count;
        std::function<int64_t(const CModelData&)> kept;
    };
    const Case cases[] = {
        {"bones", "<library_visual_scenes><visual_scene>", "<node id=\"\"/>", "</visual_scene></library_visual_scenes>",
         150000, [](const CModelData& model) { return model.m_boneRoots->m_count; }},
        {"texture-coordinate lists",
         "<library_geometries><geometry id=\"g\"><mesh>"
         "<source id=\"p\"><float_array count=\"3\">0 0 0</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
         "<source id=\"t\"><float_array count=\"2\">0 0</float_array><technique_common><accessor stride=\"2\"/></technique_common></source>"
         "<vertices id=\"v\"><input source=\"#p\"/></vertices>",
         "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
         "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"0\"/><p>0 0 0</p></triangles>",
         "</mesh></geometry></library_geometries>", 20000,
         [](const CModelData& model) { return model.m_geometries->m_count; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = c.head;
        for (int i = 0; i < c.count; ++i) body += c.record;
        body += c.tail;
        CModelData model;
        collada::CColladaReport report = Import(model, body);
        // The document parsed, so m_loaded holds, but the import stopped early: m_complete is
        // false and the problem names memory.
        EXPECT_TRUE(report.m_loaded);
        EXPECT_FALSE(report.m_complete);
        EXPECT_THAT(report.m_problem, HasSubstr("memory"));
        // Part of the records are still in the model, but fewer than the document gave.
        EXPECT_LT(c.kept(model), c.count);
    }
}

// A 50 MB document: one large mesh whose arrays claim far more than they hold.
TEST_F(ColladaHostile, FiftyMegabyteDocument) {
    // Each position triple below is 28 characters, 42,000,000 bytes in all. The index list adds
    // about 10.9 million more, taking the body past the 50 MiB checked at 173.
    constexpr int VERTICES = 1500000;
    // 2147483647 is the largest 32-bit signed count, used for both the array and the triangles
    // element.
    std::string body = "<library_geometries><geometry id=\"Big\"><mesh><source id=\"P\"><float_array count=\"2147483647\">";
    body.reserve(52u << 20);
    for (int i = 0; i < VERTICES; ++i) body += "0.123456 -1.234567 12.34567 ";
    body += "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
            "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices>"
            "<triangles count=\"2147483647\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/><p>";
    for (int i = 0; i < VERTICES; ++i) body += std::to_string(i) + " ";
    body += "</p></triangles></mesh></geometry></library_geometries>";
    ASSERT_GT(body.size(), 50u << 20);
    CModelData model;
    ASSERT_TRUE(Import(model, body).m_complete);
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // Each index is used once, so there is one vertex per position actually written, not per count
    // claimed.
    EXPECT_EQ(geometry->m_vertexCount, VERTICES);
    EXPECT_EQ(At<CPolygonData>(geometry->m_polygons, 0)->m_vertexIndices->m_count, VERTICES);
    // The last tuple's z must parse to the written text, which shows the final numbers were
    // neither cut off nor misaligned.
    EXPECT_FLOAT_EQ(At<CFloatArray>(geometry->m_floatArrays, 0)->Tuple(VERTICES - 1)[2], 12.34567f);
}

}  // namespace

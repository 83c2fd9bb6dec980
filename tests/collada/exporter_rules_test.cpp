// What files from real modelling tools need, one rule per test, on small
// documents made inline: primitives as triangles, corners with their own
// attributes, meshes placed by nodes, units and axes, materials and image
// names, IDREF joints, transform channels, plain-node animation and clips.
#include "ColladaTestFiles.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

// Every test gets a fresh fixture, so its own temporary directory. Each import in one test writes
// doc.dae there again, which makes the model identifier "doc" every time.
class ColladaExporterRules : public ::testing::Test {
protected:
    CTempDir m_dir;

    // Returns the whole report so tests can read its notices. An incomplete import is a non-fatal
    // failure that carries the report's problem text, so the test still runs its own checks after
    // it.
    collada::CColladaReport Import(CModelData& model, std::string_view body) {
        collada::CColladaReport report = ImportBody(m_dir, model, body);
        EXPECT_TRUE(report.m_complete) << report.m_problem;
        return report;
    }

    // A mesh "G" with positions 0..count-1 at (i, 0, 0) and `primitives` inside.
    static std::string Mesh(int count, std::string_view primitives, std::string_view extraSources = "") {
        // Position i sits at x = i. For count 3 the array reads "0 0 0 1 0 0 2 0 0 " and the
        // float_array count below is 9.
        std::string positions;
        for (int i = 0; i < count; ++i) positions += std::to_string(i) + " 0 0 ";
        // `extraSources` goes before <vertices>, inside the same mesh, so the primitives' NORMAL,
        // TEXCOORD and COLOR inputs can name those sources. The ids "P" and "V" are the ones
        // VERTEX_INPUT and the position lookup rely on.
        return "<library_geometries><geometry id=\"G\"><mesh><source id=\"P\"><float_array count=\"" +
               std::to_string(3 * count) + "\">" + positions +
               "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>" +
               std::string(extraSources) + "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices>" +
               std::string(primitives) + "</mesh></geometry></library_geometries>";
    }

    // The corner positions (x) of geometry `g`'s polygon data `p`, three per triangle.
    static std::vector<float> CornerX(const CModelData& model, int g = 0, int p = 0) {
        // Reads the geometry's first float array as the positions. With Mesh's layout an
        // untransformed corner's x equals its position index, so the returned list reads as the
        // index order of the triangles.
        const CGeometry* geometry = At<CGeometry>(model.m_geometries, g);
        const CFloatArray* positions = At<CFloatArray>(geometry->m_floatArrays, 0);
        std::vector<float> x;
        // One entry per index in the polygon data's vertex index list, in stored order, so the
        // winding of each triangle is kept.
        for (int32_t vertex : Ints(At<CPolygonData>(geometry->m_polygons, p)->m_vertexIndices)) x.push_back(positions->Tuple(vertex)[0]);
        return x;
    }
};

// Offset 0 makes the first index of every corner its position, and "#V" names the <vertices>
// element that Mesh writes.
constexpr std::string_view VERTEX_INPUT = "<input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/>";

// Ten positions cover every index used below. Polygons are split as fans from their first corner:
// vcount 4 5 gives 0 1 2, 0 2 3, then 4 5 6, 4 6 7, 4 7 8.
TEST_F(ColladaExporterRules, EveryPrimitiveKindBecomesTriangles) {
    struct Case {
        const char* name;
        std::string element;
        std::vector<float> corners;  // x of each corner, three per triangle
    };
    const std::string v(VERTEX_INPUT);
    // A vcount of 3 4 needs seven indices but only five are given, so only the whole first
    // triangle is kept. In a strip every second triangle swaps its first two corners (2 1 3) so
    // that all face one way.
    const Case cases[] = {
        {"triangles", "<triangles count=\"1\">" + v + "<p>0 1 2</p></triangles>", {0, 1, 2}},
        {"polylist quad and pentagon as fans",
         "<polylist count=\"2\">" + v + "<vcount>4 5</vcount><p>0 1 2 3 4 5 6 7 8</p></polylist>",
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 7, 8}},
        {"polylist whose vcount outruns its indices", "<polylist count=\"2\">" + v + "<vcount>3 4</vcount><p>0 1 2 3 4</p></polylist>",
         {0, 1, 2}},
        {"polygons: one <p> per polygon, the outer ring of <ph>",
         "<polygons count=\"2\">" + v + "<p>0 1 2 3</p><ph><p>4 5 6</p><h>7 8 9</h></ph></polygons>",
         {0, 1, 2, 0, 2, 3, 4, 5, 6}},
        {"tristrips keep their winding", "<tristrips count=\"1\">" + v + "<p>0 1 2 3 4</p></tristrips>",
         {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"trifans", "<trifans count=\"1\">" + v + "<p>0 1 2 3</p><p>4 5 6</p></trifans>", {0, 1, 2, 0, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelData model;
        Import(model, Mesh(10, c.element));
        EXPECT_THAT(CornerX(model), ::testing::ElementsAreArray(c.corners));
    }
}

// Neither <lines> nor <linestrips> yields polygon data. Each one produces its own notice, in
// document order, and the import still counts as complete.
TEST_F(ColladaExporterRules, LinesAreSkippedWithANotice) {
    CModelData model;
    collada::CColladaReport report = Import(model, Mesh(4, "<lines count=\"1\">" + std::string(VERTEX_INPUT) +
                                                               "<p>0 1</p></lines><linestrips count=\"1\">" +
                                                               std::string(VERTEX_INPUT) + "<p>0 1 2</p></linestrips>"));
    EXPECT_EQ(At<CGeometry>(model.m_geometries, 0)->m_polygons->m_count, 0);
    EXPECT_THAT(report.m_notices, ElementsAre(HasSubstr("<lines> skipped"), HasSubstr("<linestrips> skipped")));
    CModelData holes;
    // The report is reused for a second document whose only polygon has a hole. The single notice
    // shows that the hole is dropped and the outer ring is kept.
    report = Import(holes, Mesh(6, "<polygons count=\"1\">" + std::string(VERTEX_INPUT) + "<ph><p>0 1 2</p><h>3 4 5</h></ph></polygons>"));
    EXPECT_THAT(report.m_notices, ElementsAre(HasSubstr("holes")));
}

// Two triangles share positions 0 and 2 but meet at a hard edge (different
// normals) and a seam (different UVs, lowest set only); colours are RGBA.
TEST_F(ColladaExporterRules, CornersWithOtherAttributesGetTheirOwnVertices) {
    // N holds two normals, UV0 two pairs, UV1 a single pair and C one RGBA colour, which is why
    // its stride is 4.
    const std::string sources =
        "<source id=\"N\"><float_array count=\"6\">0 0 1 0 1 0</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
        "<source id=\"UV0\"><float_array count=\"4\">0 0 1 1</float_array><technique_common><accessor stride=\"2\"/></technique_common></source>"
        "<source id=\"UV1\"><float_array count=\"2\">9 9</float_array><technique_common><accessor stride=\"2\"/></technique_common></source>"
        "<source id=\"C\"><float_array count=\"4\">0.1 0.2 0.3 0.4</float_array><technique_common><accessor stride=\"4\"/></technique_common></source>";
    // Four offsets give four indices per corner, and both texcoord sets share offset 2. UV1 comes
    // first in the input list but has set 1, and only set 0 is kept.
    const std::string triangles =
        "<triangles count=\"2\">" + std::string(VERTEX_INPUT) +
        "<input semantic=\"NORMAL\" source=\"#N\" offset=\"1\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#UV1\" offset=\"2\" set=\"1\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#UV0\" offset=\"2\" set=\"0\"/>"
        "<input semantic=\"COLOR\" source=\"#C\" offset=\"3\"/>"
        //  corner: position normal uv colour
        "<p>0 0 0 0  1 0 0 0  2 0 0 0   0 1 1 0  2 1 1 0  3 1 1 0</p></triangles>";
    CModelData model;
    Import(model, Mesh(4, triangles, sources));
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // Traced: the first triangle uses normal 0 and uv 0, the second normal 1 and uv 1. Positions 0
    // and 2 therefore appear with two different attribute sets, and none of the six corners can
    // share a vertex.
    EXPECT_EQ(geometry->m_vertexCount, 6);  // positions 0 and 2 twice: once per side of the edge
    EXPECT_THAT(CornerX(model), ElementsAre(0, 1, 2, 0, 2, 3));
    const CPolygonData* polygons = At<CPolygonData>(geometry->m_polygons, 0);
    // New vertices are numbered in the order their corners first appear.
    EXPECT_THAT(Ints(polygons->m_vertexIndices), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_THAT(TexcoordIds(*polygons), ElementsAre(u"UV0"));
    // The attributes are copied out per vertex. Vertices 0 to 2 carry normal (0,0,1) and uv (0,0);
    // vertices 3 to 5 carry normal (0,1,0) and uv (1,1).
    EXPECT_THAT(FloatValues(geometry->FindFloatArray(u"N")->m_values),
                ElementsAre(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0));
    EXPECT_THAT(FloatValues(geometry->FindFloatArray(u"UV0")->m_values), ElementsAre(0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1));
    std::vector<float> colours = FloatValues(geometry->FindFloatArray(u"C")->m_values);
    EXPECT_THAT(std::vector<float>(colours.begin(), colours.begin() + 4), ElementsAre(0.1f, 0.2f, 0.3f, 0.4f));
}

// Nodes place the meshes: baked with their world matrix (a copy per further
// placement), symbols bound to materials, instance_node followed into library_nodes.
TEST_F(ColladaExporterRules, NodesPlaceMeshesWithTheirWorldAndMaterials) {
    // A translates by 10 and its child A1 scales by 2. B turns 90 degrees and instances Lib, which
    // lifts by 5. Loop instances itself, which gives the one expected notice.
    const std::string body =
        "<library_materials><material id=\"Red\"><instance_effect url=\"#e\"/></material></library_materials>" +
        Mesh(3, "<triangles material=\"sym\" count=\"1\">" + std::string(VERTEX_INPUT) + "<p>0 1 2</p></triangles>") +
        "<library_nodes><node id=\"Lib\"><translate>0 0 5</translate><instance_geometry url=\"#G\"/></node></library_nodes>"
        "<library_visual_scenes><visual_scene id=\"S\">"
        "<node id=\"A\"><translate>10 0 0</translate><node id=\"A1\"><scale>2 2 2</scale>"
        "<instance_geometry url=\"#G\"><bind_material><technique_common>"
        "<instance_material symbol=\"sym\" target=\"#Red\"/></technique_common></bind_material></instance_geometry></node></node>"
        "<node id=\"B\"><rotate>0 0 1 90</rotate><instance_node url=\"#Lib\"/></node>"
        "<node id=\"Loop\"><instance_node url=\"#Loop\"/></node>"
        "</visual_scene></library_visual_scenes>";
    CModelData model;
    collada::CColladaReport report = Import(model, body);
    // G is placed twice, under A1 and through Lib under B, so one copy is added next to the
    // document's geometry.
    ASSERT_EQ(model.m_geometries->m_count, 2);
    // The first placement works on a copy (appended after), the last on the document's geometry.
    const CGeometry* underA = At<CGeometry>(model.m_geometries, 1);
    const CGeometry* underB = At<CGeometry>(model.m_geometries, 0);
    // Traced: x = 0, 1, 2 is scaled by 2 to 0, 2, 4, then translated by 10 to 10, 12, 14.
    EXPECT_THAT(FloatValues(At<CFloatArray>(underA->m_floatArrays, 0)->m_values),
                Pointwise(FloatNear(1e-5f), std::vector<float>{10, 0, 0, 12, 0, 0, 14, 0, 0}));
    // Turned 90 degrees about z, 5 up: x becomes y.
    EXPECT_THAT(FloatValues(At<CFloatArray>(underB->m_floatArrays, 0)->m_values),
                Pointwise(FloatNear(1e-5f), std::vector<float>{0, 0, 5, 0, 1, 5, 0, 2, 5}));
    EXPECT_EQ(At<CPolygonData>(underA->m_polygons, 0)->m_materialId.View(), u"Red");
    EXPECT_EQ(At<CPolygonData>(underB->m_polygons, 0)->m_materialId.View(), u"sym");  // unbound: a grey material of its own
    ASSERT_NE(model.FindMaterial(u"sym"), nullptr);
    EXPECT_THAT(model.FindMaterial(u"sym")->m_diffuse, ElementsAre(0.6f, 0.6f, 0.6f, 1));
    // The self-instancing node yields one notice, and the import still finishes as complete.
    EXPECT_THAT(report.m_notices, ElementsAre(HasSubstr("instances itself")));
    // The instanced library node is a child bone of B.
    const CBone* b = At<CBone>(model.m_boneRoots, 1);
    ASSERT_EQ(b->m_children->m_count, 1);
    EXPECT_EQ(At<CBone>(b->m_children, 0)->m_id.View(), u"Lib");
}

// A mirroring placement turns the triangles, so their fronts stay in front.
TEST_F(ColladaExporterRules, MirroredPlacementKeepsTheWinding) {
    CModelData model;
    Import(model, Mesh(3, "<triangles count=\"1\">" + std::string(VERTEX_INPUT) + "<p>0 1 2</p></triangles>") +
                      "<library_visual_scenes><visual_scene><node id=\"M\"><scale>-1 1 1</scale>"
                      "<instance_geometry url=\"#G\"/></node></visual_scene></library_visual_scenes>");
    // The scale -1 sends positions 0, 1, 2 to x = 0, -1, -2. The last two corners are swapped to
    // 0, 2, 1, giving 0, -2, -1.
    EXPECT_THAT(CornerX(model), ElementsAre(0, -2, -1));
}

TEST_F(ColladaExporterRules, UnitsAndUpAxesBecomeMetresWithZUp) {
    struct Case {
        const char* asset;
        std::vector<float> corner1;  // where the position (1, 0, 0) ... of corner 1 lands
        std::vector<float> corner2;  // and (0, 2, 0) for corner 2
    };
    const Case cases[] = {
        {"<up_axis>Z_UP</up_axis>", {1, 0, 0}, {0, 2, 0}},
        {"<up_axis>Y_UP</up_axis>", {1, 0, 0}, {0, 0, 2}},  // up (y) becomes z
        {"<up_axis>X_UP</up_axis>", {0, 0, 1}, {-2, 0, 0}},  // up (x) becomes z
        {"<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>", {0.01f, 0, 0}, {0, 0, 0.02f}},
        {"<unit meter=\"-3\"/>", {1, 0, 0}, {0, 2, 0}},  // a factor that is no length is taken as a metre
    };
    // The mesh is built inline because corner 2 needs a y component, which Mesh's x-only positions
    // cannot give. Values 3 to 5 are corner 1 and values 6 to 8 are corner 2.
    const std::string mesh =
        "<library_geometries><geometry id=\"G\"><mesh><source id=\"P\"><float_array count=\"9\">0 0 0 1 0 0 0 2 0</float_array>"
        "<technique_common><accessor stride=\"3\"/></technique_common></source>"
        "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices>"
        "<triangles count=\"1\">" + std::string(VERTEX_INPUT) + "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        CModelData model;
        Import(model, "<asset>" + std::string(c.asset) + "</asset>" + mesh);
        std::vector<float> values = FloatValues(At<CFloatArray>(At<CGeometry>(model.m_geometries, 0)->m_floatArrays, 0)->m_values);
        EXPECT_THAT(std::vector<float>(values.begin() + 3, values.begin() + 6), Pointwise(FloatNear(1e-6f), c.corner1));
        EXPECT_THAT(std::vector<float>(values.begin() + 6, values.begin() + 9), Pointwise(FloatNear(1e-6f), c.corner2));
    }
}

TEST_F(ColladaExporterRules, ImageNamesAndDirectTextures) {
    struct Case {
        const char* uri;
        const char16_t* file;
    };
    // Percent escapes are decoded (%20 gives a space, %2B gives +). The file: scheme and a
    // localhost host are removed, and so is the slash before a drive letter. A malformed escape is
    // kept as written.
    const Case cases[] = {
        {"textures/skin%20tone.png", u"textures/skin tone.png"},
        {"file:///home/art/a%2Bb.png", u"/home/art/a+b.png"},
        {"file://localhost/srv/x.png", u"/srv/x.png"},
        {"file:///C:/art/b.png", u"C:/art/b.png"},
        {"bad%zzescape%4.png", u"bad%zzescape%4.png"},
    };
    std::string images = "<library_images>";
    // The image ids are i0 to i4 in case order, and textures are checked by the same index.
    for (size_t i = 0; i < std::size(cases); ++i)
        images += "<image id=\"i" + std::to_string(i) + "\"><init_from>" + cases[i].uri + "</init_from></image>";
    images += "</library_images>";
    // An effect whose texture names the image itself, as some exporters write it.
    const std::string effects =
        "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse>"
        "<texture texture=\"i1\" texcoord=\"UV\"/></diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
        "<library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material></library_materials>";
    CModelData model;
    Import(model, images + effects);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(At<CTexture>(model.m_textures, static_cast<int64_t>(i))->m_fileName.View(), cases[i].file);
    // The texture names image i1 directly, with no sampler in between. The material takes that id
    // as its texture name, and its diffuse is white.
    const CMaterial* material = At<CMaterial>(model.m_materials, 0);
    EXPECT_EQ(material->m_textureName.View(), u"i1");
    EXPECT_THAT(material->m_diffuse, ElementsAre(1, 1, 1, 1));
}

// Joints named by node id (IDREF_array): the nodes with those ids become the joints.
TEST_F(ColladaExporterRules, IdrefJointsAreFoundByNodeId) {
    // The joints are node ids, not sids. INV_BIND_MATRIX names "#none", which is no element in the
    // document, yet the import must still be complete. The <v> pairs are (joint, weight index):
    // vertex 0 goes to joint 0, vertices 1 and 2 to joint 1, each with weight 1.
    const std::string skin =
        "<library_controllers><controller id=\"K\"><skin source=\"#G\">"
        "<source id=\"J\"><IDREF_array count=\"2\">hip_node knee_node</IDREF_array></source>"
        "<source id=\"W\"><float_array count=\"1\">1</float_array></source>"
        "<joints><input semantic=\"JOINT\" source=\"#J\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#none\"/></joints>"
        "<vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#J\" offset=\"0\"/>"
        "<input semantic=\"WEIGHT\" source=\"#W\" offset=\"1\"/><vcount>1 1 1</vcount><v>0 0 1 0 1 0</v></vertex_weights>"
        "</skin></controller></library_controllers>";
    const std::string scene =
        "<library_visual_scenes><visual_scene><node id=\"hip_node\" sid=\"Hip\" type=\"JOINT\">"
        "<node id=\"knee_node\" sid=\"Knee\" type=\"JOINT\"/></node>"
        "<node id=\"body\"><instance_controller url=\"#K\"/></node></visual_scene></library_visual_scenes>";
    CModelData model;
    Import(model, Mesh(3, "<triangles count=\"1\">" + std::string(VERTEX_INPUT) + "<p>0 1 2</p></triangles>") + skin + scene);
    // Three bones in all: the two joints sit at indices 1 and 2, after the bone at index 0, and
    // the knee keeps the hip as its parent as in the scene.
    ASSERT_EQ(model.m_bones->m_count, 3);
    EXPECT_EQ(At<CBone>(model.m_bones, 1)->m_id.View(), u"hip_node");
    EXPECT_EQ(At<CBone>(model.m_bones, 2)->m_id.View(), u"knee_node");
    EXPECT_EQ(At<CBone>(model.m_bones, 2)->m_parent, At<CBone>(model.m_bones, 1));
    // Each row holds 16 numbers, that is 8 (bone, weight) pairs. Joint j becomes palette bone j +
    // 1, so vertex 0 reads (1, 1) and vertices 1 and 2 read (2, 1), with the unused pairs zero.
    EXPECT_THAT(WeightRows(*At<CGeometry>(model.m_geometries, 0)),
                ElementsAre(1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// A plain node animated by translate and rotate channels: its mesh follows
// it rigidly, and the clips of library_animation_clips are kept apart.
TEST_F(ColladaExporterRules, TransformChannelsAnimatePlainNodesPerClip) {
    auto animation = [](const std::string& id, const std::string& target, const std::string& times,
                        const std::string& values, int stride) {
        // The key count is the number of spaces plus one, so `times` must use single spaces with
        // none at the ends. The output count is that number times `stride`.
        int keys = static_cast<int>(std::count(times.begin(), times.end(), ' ')) + 1;
        return "<animation id=\"" + id + "\"><source id=\"" + id + "-in\"><float_array count=\"" + std::to_string(keys) +
               "\">" + times + "</float_array></source><source id=\"" + id + "-out\"><float_array count=\"" +
               std::to_string(keys * stride) + "\">" + values +
               "</float_array><technique_common><accessor stride=\"" + std::to_string(stride) +
               "\"/></technique_common></source><sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
               "-in\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-out\"/></sampler><channel source=\"#" + id +
               "-s\" target=\"" + target + "\"/></animation>";
    };
    // slideX moves only location.X, from 0 to 4 over t = 0 to 2. turn has a single key, 90 degrees
    // at t = 1. lift replaces the whole translate at stride 3, going from z = 1 to z = 3. The Lift
    // clip has a name but no id.
    const std::string body =
        Mesh(3, "<triangles count=\"1\">" + std::string(VERTEX_INPUT) + "<p>0 1 2</p></triangles>") +
        "<library_visual_scenes><visual_scene><node id=\"Door\"><translate sid=\"location\">0 0 1</translate>"
        "<rotate sid=\"rotationZ\">0 0 1 0</rotate><instance_geometry url=\"#G\"/></node></visual_scene></library_visual_scenes>"
        "<library_animations>" +
        animation("slideX", "Door/location.X", "0 2", "0 4", 1) + animation("turn", "Door/rotationZ.ANGLE", "1", "90", 1) +
        animation("lift", "Door/location", "0 1", "0 0 1 0 0 3", 3) +
        "</library_animations><library_animation_clips>"
        "<animation_clip id=\"Open\"><instance_animation url=\"#slideX\"/><instance_animation url=\"#turn\"/></animation_clip>"
        "<animation_clip name=\"Lift\" start=\"0\"><instance_animation url=\"#lift\"/></animation_clip>"
        "</library_animation_clips>";
    CModelData model;
    Import(model, body);
    // The door's mesh is baked at its place and follows its bone with weight 1.
    ASSERT_EQ(model.m_bones->m_count, 2);
    const CBone* door = At<CBone>(model.m_bones, 1);
    EXPECT_EQ(door->m_id.View(), u"Door");
    // This is the inverse of the door's rest placement, 1 up and unturned. The -1 sits in the
    // translation column.
    EXPECT_THAT(Matrix(door->m_invBindMatrix), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1));
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // Positions 0, 1, 2 along x are baked one unit up, where the node stands.
    EXPECT_THAT(FloatValues(At<CFloatArray>(geometry->m_floatArrays, 0)->m_values), ElementsAre(0, 0, 1, 1, 0, 1, 2, 0, 1));
    EXPECT_EQ(WeightRows(*geometry).at(0), 1.0f);  // palette bone 1, the door
    EXPECT_EQ(WeightRows(*geometry).at(1), 1.0f);

    ASSERT_EQ(model.m_animations->m_count, 2);
    const CAnimation* open = At<CAnimation>(model.m_animations, 0);
    EXPECT_EQ(open->m_id.View(), u"Open");
    ASSERT_EQ(open->m_tracks->m_count, 1);  // both channels of the door in one track
    const CAnimationTrack* track = At<CAnimationTrack>(open->m_tracks, 0);
    EXPECT_EQ(track->m_bone, door);
    EXPECT_THAT(FloatValues(track->m_keyTimes), ElementsAre(0, 1, 2));  // the union of the channels' keys
    // At t = 1: x halfway (2), turned 90 degrees (held before and after its only key), 1 up.
    // File order (column vectors): rotation in the upper left, translation in the last column.
    EXPECT_THAT(Matrix(track->m_poseMatrices->GetAs<float>(1)),
                Pointwise(FloatNear(1e-6f), std::vector<float>{0, -1, 0, 2, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1}));
    const CAnimation* lift = At<CAnimation>(model.m_animations, 1);
    // The clip has no id, so its name "Lift" becomes the animation's id.
    EXPECT_EQ(lift->m_id.View(), u"Lift");
    ASSERT_EQ(lift->m_tracks->m_count, 1);
    const CAnimationTrack* liftTrack = At<CAnimationTrack>(lift->m_tracks, 0);
    // The whole translate: turned by the node's own rest rotation (0 degrees).
    EXPECT_THAT(Matrix(liftTrack->m_poseMatrices->GetAs<float>(1)),
                Pointwise(FloatNear(1e-6f), std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1}));
}

}  // namespace

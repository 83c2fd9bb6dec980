// Documents written by a real exporter (Blender 3.4, made by
// tools/blender/make_collada_fixtures.py): they import with the right
// counts and bounds, upright and in metres, and the skinned figure poses as
// Blender evaluated it.
#include "ColladaTestFiles.h"

#include "render/CRenderMesh.h"
#include "render/CRenderModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using CPoint = std::array<float, 3>;

std::u16string BlenderFixture(std::string_view name) { return ColladaFixture("blender/" + std::string(name)); }

struct CBounds {
    CPoint m_min{1e30f, 1e30f, 1e30f};
    CPoint m_max{-1e30f, -1e30f, -1e30f};
    void Add(const float* p) {
        for (int c = 0; c < 3; ++c) m_min[c] = std::min(m_min[c], p[c]), m_max[c] = std::max(m_max[c], p[c]);
    }
};

struct CMeshFigures {
    int64_t m_vertices = 0;
    int64_t m_triangles = 0;
    CBounds m_bounds;
};

// What the render side builds: vertices (bind shape applied), triangles, bounds.
CMeshFigures Figures(const CRenderModel& render) {
    CMeshFigures figures;
    for (int64_t m = 0; m < render.m_meshes->m_count; ++m) {
        const CRenderMesh* mesh = render.m_meshes->PointerAt<CRenderMesh>(m);
        figures.m_vertices += static_cast<int64_t>(mesh->m_vertices.size());
        for (const auto& indices : mesh->m_indexArrays) figures.m_triangles += static_cast<int64_t>(indices.size() / 3);
        for (const CSkinnedVertex& vertex : mesh->m_vertices) {
            float in[4] = {vertex.m_position[0], vertex.m_position[1], vertex.m_position[2], 1}, out[4];
            matrix::TransformRow(in, mesh->m_bindShapeMatrix, out);
            figures.m_bounds.Add(out);
        }
    }
    return figures;
}

TEST(BlenderDocuments, CountsBoundsAndUpright) {
    struct Case {
        const char* file;
        int64_t geometries, vertices, triangles;
        CPoint min, max;
    };
    const Case cases[] = {
        // Six flat quads: four vertices of their own each (hard edges), two triangles each.
        {"cube_quads.dae", 1, 24, 12, {-1, -1, -1}, {1, 1, 1}},
        {"textured_plane.dae", 1, 4, 2, {-1, -1, 0}, {1, 1, 0}},
        // Three placements of one 0.5 x 0.5 x 3 column standing on the ground at x = -3, 0, 3 (y = 1),
        // turned 0, 30 and 60 degrees about the vertical.
        {"yup_instances.dae", 3, 72, 36, {-3.25f, 0.75f - 0.1f, 0}, {3.25f + 0.1f, 1.25f + 0.1f, 3}},
        // 200 x 200 x 200 centimetres.
        {"centimetre_cube.dae", 1, 24, 12, {-1, -1, 0}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CModelData model;
        collada::CColladaReport report;
        ASSERT_TRUE(collada::ImportCollada(&model, BlenderFixture(c.file), &report)) << report.m_problem;
        EXPECT_EQ(model.m_geometries->m_count, c.geometries);
        CRenderModel render;
        ASSERT_TRUE(render.Build(&model));
        CMeshFigures figures = Figures(render);
        EXPECT_EQ(figures.m_vertices, c.vertices);
        EXPECT_EQ(figures.m_triangles, c.triangles);
        if (std::string_view(c.file) == "yup_instances.dae") {
            // Turned columns: the exact corners depend on the angle; the height must not.
            EXPECT_NEAR(figures.m_bounds.m_min[2], 0, 1e-4);
            EXPECT_NEAR(figures.m_bounds.m_max[2], 3, 1e-4);
            EXPECT_NEAR(figures.m_bounds.m_min[0], -3.25f, 1e-4);
            EXPECT_GT(figures.m_bounds.m_max[0], 3.25f);
            EXPECT_LT(figures.m_bounds.m_max[0], 3.4f);
            EXPECT_GT(figures.m_bounds.m_min[1], 0.6f);
            EXPECT_LT(figures.m_bounds.m_max[1], 1.4f);
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(figures.m_bounds.m_min[axis], c.min[axis], 1e-4) << axis;
            EXPECT_NEAR(figures.m_bounds.m_max[axis], c.max[axis], 1e-4) << axis;
        }
    }
}

// Hard edges: every vertex of the cube carries its face's normal, one of the six axis directions.
TEST(BlenderDocuments, CubeKeepsItsHardEdges) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, BlenderFixture("cube_quads.dae")));
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    const CRenderMesh* mesh = render.m_meshes->PointerAt<CRenderMesh>(0);
    int perAxis[3] = {};
    for (const CSkinnedVertex& vertex : mesh->m_vertices) {
        int axis = -1;
        for (int c = 0; c < 3; ++c)
            if (std::abs(std::abs(vertex.m_normal[c]) - 1) < 1e-5f) axis = c;
        ASSERT_GE(axis, 0);
        // The normal points the way its vertex lies from the centre.
        EXPECT_GT(vertex.m_normal[axis] * vertex.m_position[axis], 0);
        ++perAxis[axis];
    }
    EXPECT_THAT(perAxis, ::testing::ElementsAre(8, 8, 8));
    const CRenderMaterial* material = mesh->Material(0);
    EXPECT_THAT(material->m_diffuse, ::testing::ElementsAre(0.9f, 0.45f, 0.1f, 1));
}

TEST(BlenderDocuments, TexturedPlaneShowsItsTexture) {
    CModelData model;
    ASSERT_TRUE(collada::ImportCollada(&model, BlenderFixture("textured_plane.dae")));
    ASSERT_EQ(model.m_textures->m_count, 1);
    EXPECT_EQ(At<CTexture>(model.m_textures, 0)->m_fileName.View(), u"plane_texture.png");
    const CMaterial* material = model.FindMaterial(u"Checker-material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_textureName.View(), At<CTexture>(model.m_textures, 0)->m_id.View());
    EXPECT_THAT(material->m_diffuse, ::testing::ElementsAre(1, 1, 1, 1));
}

// Blender's evaluated vertices of the figure: at rest, then at three times of "Bend".
struct CFrame {
    float m_time;
    std::vector<CPoint> m_vertices;
};

std::vector<CFrame> ReadBlenderVertices() {
    std::ifstream in(std::filesystem::path(QR_TEST_DATA_DIR) / "collada" / "blender" / "rigged_figure_vertices.txt");
    std::vector<CFrame> frames;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream header(line);
        std::string label;
        CFrame frame;
        size_t count = 0;
        header >> label >> frame.m_time >> count;
        for (size_t i = 0; i < count && std::getline(in, line); ++i) {
            std::istringstream numbers(line);
            CPoint p;
            numbers >> p[0] >> p[1] >> p[2];
            frame.m_vertices.push_back(p);
        }
        frames.push_back(frame);
    }
    return frames;
}

// The world position of a vertex as the vertex shaders skin it.
CPoint Skinned(const CRenderModel& render, const CRenderMesh& mesh, const CSkinnedVertex& vertex) {
    float bound[4] = {vertex.m_position[0], vertex.m_position[1], vertex.m_position[2], 1}, p[4];
    matrix::TransformRow(bound, mesh.m_bindShapeMatrix, p);
    float sum[4] = {};
    bool skinned = false;
    for (const CBoneWeight& pair : vertex.m_boneWeights) {
        if (pair.m_boneIndex < 1 || pair.m_boneIndex >= render.m_bones->m_count || !(pair.m_weight > 1e-7f)) continue;
        float moved[4];
        matrix::TransformRow(p, render.Bone(static_cast<int64_t>(pair.m_boneIndex))->m_finalMatrix, moved);
        for (int c = 0; c < 4; ++c) sum[c] += pair.m_weight * moved[c];
        skinned = true;
    }
    const float* out = skinned ? sum : p;
    return {out[0], out[1], out[2]};
}

float Distance(const CPoint& a, const CPoint& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(BlenderDocuments, SkinnedFigureMatchesBlendersEvaluatedVertices) {
    std::vector<CFrame> frames = ReadBlenderVertices();
    ASSERT_EQ(frames.size(), 4u);  // rest and three frames
    CModelData model;
    collada::CColladaReport report;
    ASSERT_TRUE(collada::ImportCollada(&model, BlenderFixture("rigged_figure.dae"), &report)) << report.m_problem;
    // One clip per action, and every joint (the first included) in the palette after its reserved origin.
    ASSERT_EQ(model.m_animations->m_count, 2);
    EXPECT_EQ(At<CAnimation>(model.m_animations, 0)->m_id.View(), u"Bend");
    EXPECT_EQ(At<CAnimation>(model.m_animations, 1)->m_id.View(), u"Twist");
    ASSERT_EQ(model.m_bones->m_count, 4);
    EXPECT_EQ(At<CBone>(model.m_bones, 0)->m_name.View(), u"ColladaPaletteOrigin");
    EXPECT_EQ(At<CBone>(model.m_bones, 1)->m_name.View(), u"Hip");

    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    ASSERT_EQ(render.m_meshes->m_count, 1);
    const CRenderMesh& mesh = *render.m_meshes->PointerAt<CRenderMesh>(0);
    // Our vertices are Blender's, split at hard edges: match them by rest position.
    std::vector<size_t> blenderVertex;
    for (const CSkinnedVertex& vertex : mesh.m_vertices) {
        CPoint rest = Skinned(render, mesh, vertex);
        size_t best = 0;
        for (size_t i = 1; i < frames[0].m_vertices.size(); ++i)
            if (Distance(frames[0].m_vertices[i], rest) < Distance(frames[0].m_vertices[best], rest)) best = i;
        ASSERT_LT(Distance(frames[0].m_vertices[best], rest), 1e-4f);
        blenderVertex.push_back(best);
    }
    for (size_t f = 1; f < frames.size(); ++f) {
        SCOPED_TRACE(frames[f].m_time);
        ASSERT_TRUE(render.SetAnimation(0, 0, 1.0f, 1, 1));
        // The clock counts updates; clip time = clock x speed / 50.
        render.m_frameCounter = 50;
        render.m_speed = frames[f].m_time;
        render.UpdatePose();
        float worst = 0, moved = 0;
        for (size_t v = 0; v < mesh.m_vertices.size(); ++v) {
            CPoint ours = Skinned(render, mesh, mesh.m_vertices[v]);
            worst = std::max(worst, Distance(ours, frames[f].m_vertices[blenderVertex[v]]));
            moved = std::max(moved, Distance(frames[f].m_vertices[blenderVertex[v]], frames[0].m_vertices[blenderVertex[v]]));
        }
        EXPECT_LT(worst, 2e-3f);
        if (f > 1) {
            EXPECT_GT(moved, 0.2f);  // the frames after the first do bend the figure
        }
    }
}

}  // namespace

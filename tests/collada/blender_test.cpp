// Documents written by a real exporter (Blender 3.4, made by
// tools/blender/make_collada_fixtures.py): they import with the right
// counts and bounds, upright and in metres, and the skinned figure poses as
// Blender evaluated it.
#include "BlenderOracle.h"
#include "ColladaTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

std::u16string BlenderFixture(std::string_view name) { return ColladaFixture("blender/" + std::string(name)); }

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
    const std::vector<size_t> blenderVertex = MatchByRestPosition(render, mesh, frames[0]);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (size_t f = 1; f < frames.size(); ++f) {
        SCOPED_TRACE(frames[f].m_time);
        PoseAt(render, 0, frames[f].m_time);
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

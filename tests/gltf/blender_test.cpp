// Models written by Blender's glTF exporter (tools/blender/make_collada_fixtures.py
// exports each scene both as COLLADA and as .glb): they import with the
// counts and bounds their COLLADA twins import with, upright and in metres,
// and the skinned figure poses as Blender evaluated it, and as its COLLADA
// twin poses. The two importers thus check each other.
#include "BlenderOracle.h"
#include "GltfTestFiles.h"
#include "collada/ColladaImport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Each scene sits in this folder twice, as a .glb and as a .dae of the same name. The tests below
// import both and compare them.
std::u16string BlenderFile(std::string_view name) {
    return (std::filesystem::path(QR_TEST_DATA_DIR) / "collada" / "blender" / name).u16string();
}

TEST(BlenderGltf, CountsAndBoundsMatchTheColladaTwin) {
    struct Case {
        const char* name;
        int64_t vertices, triangles;
    };
    // A count of -1, as for rigged_figure, skips the check against fixed numbers. That figure's
    // counts and bounds are still held to its COLLADA twin's.
    const Case cases[] = {{"cube_quads", 24, 12}, {"textured_plane", 4, 2}, {"yup_instances", 72, 36}, {"rigged_figure", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelData fromGltf, fromCollada;
        gltf::CGltfReport report;
        // The report's problem text is streamed into the failure message, so a refused import says
        // why it was refused.
        ASSERT_TRUE(gltf::ImportGltf(&fromGltf, BlenderFile(std::string(c.name) + ".glb"), &report)) << report.m_problem;
        ASSERT_TRUE(collada::ImportCollada(&fromCollada, BlenderFile(std::string(c.name) + ".dae")));
        EXPECT_EQ(fromGltf.m_modelId.View(), fromCollada.m_modelId.View());
        CRenderModel gltfRender, colladaRender;
        ASSERT_TRUE(gltfRender.Build(&fromGltf));
        ASSERT_TRUE(colladaRender.Build(&fromCollada));
        // Both sides are measured after the same CRenderModel::Build, so the counts and bounds
        // compare what gets drawn, not how each importer laid out its records.
        const CMeshFigures ours = Figures(gltfRender), twin = Figures(colladaRender);
        if (c.vertices >= 0) {
            EXPECT_EQ(ours.m_vertices, c.vertices);
            EXPECT_EQ(ours.m_triangles, c.triangles);
        }
        EXPECT_EQ(ours.m_vertices, twin.m_vertices);
        EXPECT_EQ(ours.m_triangles, twin.m_triangles);
        // Bounds must agree per axis within 1e-4. This leaves room for float differences between
        // the two files while still catching a turned or rescaled model.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(ours.m_bounds.m_min[axis], twin.m_bounds.m_min[axis], 1e-4) << axis;
            EXPECT_NEAR(ours.m_bounds.m_max[axis], twin.m_bounds.m_max[axis], 1e-4) << axis;
        }
    }
}

TEST(BlenderGltf, TexturedPlaneCarriesItsImage) {
    CModelData model;
    ASSERT_TRUE(gltf::ImportGltf(&model, BlenderFile("textured_plane.glb")));
    ASSERT_EQ(model.m_textures->m_count, 1);
    // The image must arrive as embedded bytes, and the one material must name that texture by its
    // id.
    EXPECT_FALSE(At<CTexture>(model.m_textures, 0)->m_imageBytes.empty());
    ASSERT_EQ(model.m_materials->m_count, 1);
    EXPECT_EQ(At<CMaterial>(model.m_materials, 0)->m_textureName.View(), At<CTexture>(model.m_textures, 0)->m_id.View());
}

TEST(BlenderGltf, SkinnedFigureMatchesBlenderAndItsColladaTwin) {
    // ReadBlenderVertices gives four frames. Frame 0 holds the rest positions, used only to match
    // vertices, and frames 1 to 3 are the posed states.
    const std::vector<CFrame> frames = ReadBlenderVertices();
    ASSERT_EQ(frames.size(), 4u);
    CModelData model, twinModel;
    gltf::CGltfReport report;
    ASSERT_TRUE(gltf::ImportGltf(&model, BlenderFile("rigged_figure.glb"), &report)) << report.m_problem;
    ASSERT_TRUE(collada::ImportCollada(&twinModel, BlenderFile("rigged_figure.dae")));
    ASSERT_EQ(model.m_animations->m_count, 2);
    EXPECT_EQ(At<CAnimation>(model.m_animations, 0)->m_id.View(), u"Bend");
    EXPECT_EQ(At<CAnimation>(model.m_animations, 1)->m_id.View(), u"Twist");

    CRenderModel render, twin;
    ASSERT_TRUE(render.Build(&model));
    ASSERT_TRUE(twin.Build(&twinModel));
    ASSERT_EQ(render.m_meshes->m_count, 1);
    const CRenderMesh& mesh = *render.m_meshes->PointerAt<CRenderMesh>(0);
    const CRenderMesh& twinMesh = *twin.m_meshes->PointerAt<CRenderMesh>(0);
    // Maps each of our vertices, and each of the twin's, to a Blender vertex index by where it
    // sits at rest. The two models then meet through Blender's numbering.
    const std::vector<size_t> blenderVertex = MatchByRestPosition(render, mesh, frames[0]);
    const std::vector<size_t> twinBlenderVertex = MatchByRestPosition(twin, twinMesh, frames[0]);
    // Stops here if either match reported a failure, since the index maps would be unusable.
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The twin's vertex with the same Blender vertex as each of ours.
    std::vector<size_t> twinVertex(blenderVertex.size());
    // std::find returns the end when no twin vertex has that Blender index, so the index becomes
    // twinBlenderVertex.size(). The ASSERT_LT in the pose loop catches that.
    for (size_t v = 0; v < blenderVertex.size(); ++v)
        twinVertex[v] = static_cast<size_t>(std::find(twinBlenderVertex.begin(), twinBlenderVertex.end(), blenderVertex[v]) - twinBlenderVertex.begin());

    for (size_t f = 1; f < frames.size(); ++f) {
        SCOPED_TRACE(frames[f].m_time);
        // Both exporters write frame f at time f / fps.
        PoseAt(render, 0, frames[f].m_time);
        PoseAt(twin, 0, frames[f].m_time);
        float worst = 0, worstTwin = 0, moved = 0;
        // For each vertex this tracks three values: the worst distance from Blender's position,
        // how far Blender moved it from rest, and the worst gap to the twin's skinned vertex.
        for (size_t v = 0; v < mesh.m_vertices.size(); ++v) {
            const CPoint ours = Skinned(render, mesh, mesh.m_vertices[v]);
            worst = std::max(worst, Distance(ours, frames[f].m_vertices[blenderVertex[v]]));
            moved = std::max(moved, Distance(frames[f].m_vertices[blenderVertex[v]], frames[0].m_vertices[blenderVertex[v]]));
            ASSERT_LT(twinVertex[v], twinMesh.m_vertices.size());
            worstTwin = std::max(worstTwin, Distance(ours, Skinned(twin, twinMesh, twinMesh.m_vertices[twinVertex[v]])));
        }
        // Our skinning must stay within 2e-3 of Blender and of the COLLADA twin at every vertex.
        EXPECT_LT(worst, 2e-3f);
        EXPECT_LT(worstTwin, 2e-3f);
        // Frames after the first posed one must have moved some vertex more than 0.2 from rest.
        // Otherwise a pose that never left rest would pass the closeness checks trivially.
        if (f > 1) {
            EXPECT_GT(moved, 0.2f);  // the later frames do bend the figure
        }
    }
}

}  // namespace

// What building a render model may allocate: in proportion to what the model
// really holds, not to the vertex counts its file claims. This executable
// counts every operator new, so the heap a build holds is measured.
#include "assets/ModelFileReader.h"
#include "render/CRenderModel.h"
#include "render/MeshBuilder.h"

#include "AllocationCounter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Geometries that each claim 2,000,000,000 vertices and list one corner.
std::string ClaimingModel(int geometries) {
    std::string text;
    for (int i = 0; i < geometries; ++i)
        text += "GEOMETRY_BEGIN\nVERTEX_COUNT 2000000000\nPOLYGON_DATA_BEGIN\nVERTEX_INDEX_COUNT 1\n" +
                std::to_string(i) + "\nPOLYGON_DATA_END\nGEOMETRY_END\n";
    return text;
}

TEST(RenderBuildMemory, ClaimedVertexCountsCannotMultiplyTheBuild) {
    for (int geometries : {1, 8, 64}) {
        SCOPED_TRACE(geometries);
        CTempDir folder;
        std::string text = ClaimingModel(geometries);
        folder.Write("claims.mdl", text);
        CModelData model;
        ASSERT_TRUE(assets::ReadModelFile(&model, (folder / "claims.mdl").u16string()));
        ASSERT_EQ(model.m_geometries->m_count, geometries);

        allocation_counter::CPeakWatch watch;
        {
            CRenderModel render;
            ASSERT_TRUE(render.Build(&model));
            // Meshes are served in order: the first takes what the budget holds.
            EXPECT_EQ(static_cast<int64_t>(render.Mesh(0)->m_vertices.size()), MODEL_VERTEX_FLOOR + geometries);
        }
        // The vertices of the budget (plus a zero vertex per mesh) and a small
        // allowance for the records around them, whatever the claims.
        const int64_t vertexBytes = (ModelVertexBudget(model) + geometries) * int64_t{sizeof(CSkinnedVertex)};
        EXPECT_LE(watch.PeakAboveStart(), vertexBytes + (int64_t{1} << 20))
            << "a " << text.size() << "-byte file held " << (watch.PeakAboveStart() >> 20) << " MiB";
    }
}

}  // namespace

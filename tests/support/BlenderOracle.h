// What the importer tests compare with Blender's own evaluation
// (tools/blender/make_collada_fixtures.py): the render side's vertices,
// triangles and bounds of a model, a vertex skinned as the vertex shaders
// skin it, and the evaluated vertices Blender wrote for the rigged figure.
#pragma once

#include "render/CRenderMesh.h"
#include "render/CRenderModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using CPoint = std::array<float, 3>;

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
inline CMeshFigures Figures(const CRenderModel& render) {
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

// Blender's evaluated vertices of the figure: at rest, then at three times of "Bend".
struct CFrame {
    float m_time;
    std::vector<CPoint> m_vertices;
};

inline std::vector<CFrame> ReadBlenderVertices() {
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
inline CPoint Skinned(const CRenderModel& render, const CRenderMesh& mesh, const CSkinnedVertex& vertex) {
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

inline float Distance(const CPoint& a, const CPoint& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// For each vertex of the mesh, the Blender vertex at the same rest position
// (ours are Blender's, split at hard edges); a vertex without one fails the test.
inline std::vector<size_t> MatchByRestPosition(const CRenderModel& render, const CRenderMesh& mesh, const CFrame& rest) {
    std::vector<size_t> match;
    for (const CSkinnedVertex& vertex : mesh.m_vertices) {
        CPoint ours = Skinned(render, mesh, vertex);
        size_t best = 0;
        for (size_t i = 1; i < rest.m_vertices.size(); ++i)
            if (Distance(rest.m_vertices[i], ours) < Distance(rest.m_vertices[best], ours)) best = i;
        EXPECT_LT(Distance(rest.m_vertices[best], ours), 1e-4f);
        match.push_back(best);
    }
    return match;
}

// Poses clip `clip` at `time` seconds of clip time (the clock counts 50 updates a second).
inline void PoseAt(CRenderModel& render, int32_t clip, float time) {
    ASSERT_TRUE(render.SetAnimation(clip, 0, 1.0f, 1, 1));
    render.m_frameCounter = 50;
    render.m_speed = time;
    render.UpdatePose();
}

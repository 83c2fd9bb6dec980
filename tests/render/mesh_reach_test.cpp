// World boxes of drawn objects and their rectangles on a target: every
// vertex as the shaders place it lies inside the box; what cannot be bounded
// (weights that do not blend, a bone beyond the palette, a non-finite
// position) covers the whole target.
#include "render/MeshReach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

CSkinnedVertex Vertex(float x, float y, float z) {
    CSkinnedVertex v{};
    v.m_position[0] = x;
    v.m_position[1] = y;
    v.m_position[2] = z;
    return v;
}

// The vertex as the skinning rule places it (row vectors).
void Place(const CSkinnedVertex& v, const CMatrix& bindShape, const std::vector<CMatrix>& palette, const CMatrix& world,
           float out[3]) {
    // The point goes through the bind shape first; each counted bone then moves that bound point,
    // and the moved points are summed by weight in all four components.
    float p[4] = {v.m_position[0], v.m_position[1], v.m_position[2], 1.0f}, bound[4], sum[4] = {0, 0, 0, 0};
    matrix::TransformRow(p, bindShape, bound);
    bool skinned = false;
    for (const CBoneWeight& pair : v.m_boneWeights) {
        // A pair counts only with an index from 1 up to one below the palette's size and a weight
        // above 1e-7, so index 0 never moves a vertex. Because the test is written as a negation,
        // a NaN index or weight fails every comparison and is skipped too.
        if (!(pair.m_boneIndex >= 1.0f && pair.m_boneIndex < static_cast<float>(palette.size()) && pair.m_weight > 1e-7f)) continue;
        float moved[4];
        matrix::TransformRow(bound, palette[static_cast<std::size_t>(pair.m_boneIndex)], moved);
        for (int i = 0; i < 4; ++i) sum[i] += pair.m_weight * moved[i];
        skinned = true;
    }
    float placed[4];
    // With no pair counted, the bound point is used unmoved. Of the world result only x, y and z
    // are kept, with no division by w.
    matrix::TransformRow(skinned ? sum : bound, world, placed);
    for (int i = 0; i < 3; ++i) out[i] = placed[i];
}

}  // namespace

TEST(MeshReach, EveryPosedVertexLiesInTheObjectsBox) {
    // A fixed seed makes the 400 vertices the same on every run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f), unit(0.0f, 1.0f);
    std::vector<CSkinnedVertex> vertices;
    for (int i = 0; i < 400; ++i) {
        CSkinnedVertex v = Vertex(coordinate(random), coordinate(random) * 0.5f, coordinate(random) * 2.0f);
        if (i % 4 != 0) {  // every fourth stays unskinned
            float a = unit(random), b = unit(random) * (1.0f - a);
            v.m_boneWeights[0] = {1.0f, a};
            // 2 + i % 2 alternates the bone: i = 1 names bone 3 and i = 2 names bone 2. So no
            // vertex names a bone above 3, which the maximum checked below relies on.
            v.m_boneWeights[1] = {static_cast<float>(2 + i % 2), b};
            v.m_boneWeights[2] = {3.0f, 1.0f - a - b};
            v.m_boneWeights[3] = {0.0f, 0.7f};  // index 0 never counts
        }
        vertices.push_back(v);
    }
    const CMeshReach reach = MeasureMeshReach(vertices);
    ASSERT_FALSE(reach.m_empty);
    // The counted weights a, b and 1 - a - b sum to one; the 0.7 on bone 0 is not among them.
    EXPECT_TRUE(reach.m_blendsInHull);
    EXPECT_EQ(reach.m_maxBone, 3u);
    const std::vector<CMatrix> palette = {matrix::Identity(), matrix::Translation(3, 0, 0),
                                          matrix::Multiply(matrix::RotationZ(1.1f), matrix::Translation(0, 2, 1)),
                                          matrix::Multiply(matrix::Scaling(1.5f, 1.5f, 1.5f), matrix::RotationX(0.6f))};
    const CMatrix bindShape = matrix::Translation(0, 0, 0.5f);
    const CMatrix world = matrix::Multiply(matrix::RotationZ(-0.4f), matrix::Translation(10, -4, 0));
    CWorldBox box;
    // The palette is passed with its count of four, so bone 3 is in range.
    AddMeshReach(reach, bindShape, palette.data(), static_cast<std::uint32_t>(palette.size()), world, &box);
    ASSERT_TRUE(box.m_bounded);
    for (const CSkinnedVertex& v : vertices) {
        float p[3];
        Place(v, bindShape, palette, world, p);
        for (int i = 0; i < 3; ++i) {
            // The 1e-4 leaves room for float rounding between this placement and the box's.
            EXPECT_GE(p[i], box.m_low[i] - 1e-4f);
            EXPECT_LE(p[i], box.m_high[i] + 1e-4f);
        }
    }
}

TEST(MeshReach, WhatCannotBeBoundedReachesEverywhere) {
    const std::vector<CMatrix> palette(3, matrix::Identity());
    auto skinned = [](float index, float weight) {
        CSkinnedVertex v = Vertex(1, 0, 0);
        v.m_boneWeights[0] = {index, weight};
        return v;
    };
    CMatrix projective = matrix::Identity();
    projective.m_elements[3] = 0.5f;  // w follows x
    struct CCase {
        const char* m_name;
        CSkinnedVertex m_vertex;
        CMatrix m_bone;
        bool m_bounded;
    } cases[] = {
        {"weights summing to one", skinned(1.0f, 1.0f), matrix::Identity(), true},
        {"weights summing to a half", skinned(1.0f, 0.5f), matrix::Identity(), false},
        {"a bone beyond the palette", skinned(7.0f, 1.0f), matrix::Identity(), false},
        {"a huge bone index", skinned(1e30f, 1.0f), matrix::Identity(), false},
        {"a position that is not a number", Vertex(NAN, 0, 0), matrix::Identity(), false},
        {"a bone that is not affine", skinned(1.0f, 1.0f), projective, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Only bone 1 changes from case to case; bones 0 and 2 stay identity.
        std::vector<CMatrix> bones = palette;
        bones[1] = c.m_bone;
        CWorldBox box;
        AddMeshReach(MeasureMeshReach({&c.m_vertex, 1}), matrix::Identity(), bones.data(), 3, matrix::Identity(), &box);
        EXPECT_EQ(box.m_bounded, c.m_bounded);
        // With margin 0, an unbounded box covers the whole 100 x 50 target, and a bounded one must
        // not.
        EXPECT_EQ(ProjectBox(box, matrix::Identity(), 100, 50, 0) == (CPixelRect{0, 0, 100, 50}), !c.m_bounded);
    }
}

TEST(MeshReach, BoxesProjectToTheirPixels) {
    // Clip space as the view's: x right, y up, w = 1 (orthographic).
    auto box = [](float x0, float y0, float x1, float y1, float w0 = 0.5f) {
        CWorldBox b;
        // The low corner takes w0 as its z, so under the perspective matrix below it sets the
        // smallest w. Under identity, z plays no part in the pixels.
        const float low[3] = {x0, y0, w0}, high[3] = {x1, y1, 0.5f};
        b.Add(low);
        b.Add(high);
        return b;
    };
    CMatrix perspective = matrix::Identity();
    perspective.m_elements[11] = 1.0f;  // w = z
    // With this element at zero the point's own w adds nothing, so clip w is z alone. The case
    // behind the eye spans z from -1 to 0.5 and so crosses w = 0.
    perspective.m_elements[15] = 0.0f;
    struct CCase {
        const char* m_name;
        CWorldBox m_box;
        CMatrix m_toClip;
        std::int32_t m_margin;
        CPixelRect m_expected;
    } cases[] = {
        {"the right half, upper half", box(0.0f, 0.0f, 1.0f, 1.0f), matrix::Identity(), 0, {50, 0, 100, 25}},
        {"grown by a margin and clipped", box(-0.5f, -0.5f, 0.5f, 0.5f), matrix::Identity(), 3, {22, 9, 78, 41}},
        {"beyond the target", box(1.5f, 0.0f, 2.0f, 1.0f), matrix::Identity(), 2, {}},
        {"behind the eye", box(-0.1f, -0.1f, 0.1f, 0.1f, -1.0f), perspective, 0, {0, 0, 100, 50}},
        {"an empty box", CWorldBox{}, matrix::Identity(), 2, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Under identity, clip x from -1 to 1 spans columns 0 to 100, and y from 1 down to -1
        // spans rows 0 to 50. In the margin case, y from -0.5 to 0.5 covers rows 12.5 to 37.5;
        // with 3 added that is 9.5 to 40.5, which the expected 9 and 41 round outwards.
        CPixelRect got = ProjectBox(c.m_box, c.m_toClip, 100, 50, c.m_margin);
        // Emptiness is compared first, and the coordinates only when the expected rectangle is not
        // empty, so an empty result need not equal CPixelRect{} field by field.
        EXPECT_EQ(got.IsEmpty(), c.m_expected.IsEmpty());
        if (!c.m_expected.IsEmpty()) EXPECT_EQ(got, c.m_expected) << got.m_x0 << "," << got.m_y0 << " " << got.m_x1 << "," << got.m_y1;
    }
}

// The camera's matrix blocks against values worked out by hand, and what the
// frame block holds at each offset after the camera prepared it.
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"
#include "RendererProbe.h"

#include <cmath>

namespace {

// Compares the listed values with the matrix's elements in storage order and names the index of
// each mismatch; a shorter list checks only that many leading elements.
void ExpectMatrix(const CMatrix& actual, std::initializer_list<float> rows, float tolerance = 1e-6f) {
    int i = 0;
    for (float expected : rows) {
        EXPECT_NEAR(actual.m_elements[i], expected, tolerance) << "element " << i;
        ++i;
    }
}

}  // namespace

TEST(CameraMatrices, LookToMirrorAndProjectionMatchHandWorkedValues) {
    const float up[3] = {0, 0, 1};
    {
        // Looking along +y from (1, 2, 3): x = up x z = (-1, 0, 0), y = z x x = (0, 0, 1).
        const float eye[3] = {1, 2, 3}, direction[3] = {0, 1, 0};
        // The axes stand as columns and the last row holds minus the eye dotted with each axis:
        // -(1,2,3)·(-1,0,0) = 1, -(1,2,3)·(0,0,1) = -3, -(1,2,3)·(0,1,0) = -2.
        ExpectMatrix(camera::LookTo(eye, direction, up), {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, -3, -2, 1});
    }
    {
        // (3, 0, 4) normalises to (0.6, 0, 0.8); x = (0, 1, 0); y = (-0.8, 0, 0.6).
        const float eye[3] = {0, 0, 0}, direction[3] = {3, 0, 4};
        ExpectMatrix(camera::LookTo(eye, direction, up), {0, -0.8f, 0.6f, 0, 1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, 0, 0, 1});
    }
    {
        // Looking straight up: up x z has length 0 and stays unnormalised (no NaN).
        const float eye[3] = {0, 0, 0}, direction[3] = {0, 0, 2};
        CMatrix m = camera::LookTo(eye, direction, up);
        EXPECT_TRUE(matrix::IsFinite(m));
        // With x zero, y = z x x is zero too, so only the z column and the corner 1 remain.
        ExpectMatrix(m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    // Mirror negates x alone, which flips the handedness of whatever view it follows.
    ExpectMatrix(camera::Mirror(), {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // 90 degrees with the engine's pi: half angle 0.7853975, cot = 1.0000013.
    ExpectMatrix(camera::Projection(90.0f, 2.0f),
                 {0.50000066f, 0, 0, 0, 0, 1.0000013f, 0, 0, 0, 0, 50.0f / 49.0f, 1, 0, 0, -50.0f / 49.0f, 0}, 3e-7f);
    // Near plane 1 maps to depth 0, far plane 50 to depth 1.
    CMatrix p = camera::Projection(45.0f, 1920.0f / 1080.0f);
    // Row vectors give depth = (z·50/49 - 50/49) / z: z = 1 gives 0, and z = 50 gives (2500/49 -
    // 50/49) / 50 = 1.
    for (auto [z, depth] : {std::pair{1.0f, 0.0f}, {50.0f, 1.0f}}) {
        const float point[4] = {0, 0, z, 1};
        float clip[4];
        matrix::TransformRow(point, p, clip);
        EXPECT_NEAR(clip[2] / clip[3], depth, 1e-6f) << z;
    }
    // The horizontal scale is the vertical scale divided by the aspect, so multiplying it back by
    // the aspect must restore element 5.
    EXPECT_NEAR(p.m_elements[0] * 1920.0f / 1080.0f, p.m_elements[5], 1e-6f);
}

// Renders an empty frame and then reads both frame blocks from the mapped constant memory. It
// rebuilds every expected matrix with the same calls the camera should use.
TEST_F(CGpuTest, FrameBlocksHoldEachPassesMatricesAtTheirOffsetsAndTheCameraGivesTheMainOnes) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    const float eye[3] = {-5, 1, 5}, target[3] = {1, 1, 1};
    CCamera cam = render_test::MakeViewCamera(eye, target);
    render_test::RenderFrame(r, cam, {}, {});

    const float up[3] = {0, 0, 1}, light[3] = {-15, 15, 15}, towardsOrigin[3] = {15, -15, -15};
    // The main view aims 0.2 above the target, so the expected direction adds that to z.
    const float direction[3] = {target[0] - eye[0], target[1] - eye[1], target[2] + 0.2f - eye[2]};
    CMatrix view = matrix::Multiply(camera::LookTo(eye, direction, up), camera::Mirror());
    CMatrix proj = camera::Projection(45.0f, 1920.0f / 1080.0f);
    // The light sits at (-15, 15, 15) looking at the origin, with a square projection.
    CMatrix lightView = matrix::Multiply(camera::LookTo(light, towardsOrigin, up), camera::Mirror());
    CMatrix lightProj = camera::Projection(45.0f, 1.0f);
    const CMatrix camView = cam.ViewMatrix(), camProj = cam.ProjMatrix();
    // memcmp demands bit-identical floats, so the camera must reach the same values by the same
    // operations, not merely near ones.
    EXPECT_EQ(std::memcmp(&camView, &view, sizeof view), 0) << "the camera gives the main view";
    EXPECT_EQ(std::memcmp(&camProj, &proj, sizeof proj), 0);

    auto floats = [&](CRenderer::FrameBlock block, std::size_t offset) {
        return reinterpret_cast<const float*>(CRendererProbe(r).FrameBlockBytes(block) + offset);
    };
    auto expectMatrixAt = [&](CRenderer::FrameBlock block, std::size_t offset, const CMatrix& m) {
        // The blocks hold each matrix transposed relative to the row-vector CMatrix, so the
        // expectation is transposed before the byte comparison.
        CMatrix stored = matrix::Transpose(m);
        EXPECT_EQ(std::memcmp(floats(block, offset), &stored, sizeof stored), 0) << "block " << block << " offset " << offset;
    };
    struct CRow {
        CRenderer::FrameBlock m_block;
        CMatrix m_view, m_proj;
    } rows[] = {{CRenderer::SHADOW_BLOCK, lightView, lightProj}, {CRenderer::MAIN_BLOCK, view, proj}};
    for (const CRow& row : rows) {
        // Matrices follow one another every 64 bytes (16 floats). Each block carries the light's
        // view and projection at 192 and 256, even the main one.
        expectMatrixAt(row.m_block, 0, matrix::Identity());
        expectMatrixAt(row.m_block, 64, row.m_view);
        expectMatrixAt(row.m_block, 128, row.m_proj);
        expectMatrixAt(row.m_block, 192, lightView);
        expectMatrixAt(row.m_block, 256, lightProj);
        const float* params = floats(row.m_block, 320);
        EXPECT_EQ((std::vector<float>(params, params + 4)), (std::vector<float>{1, 1, 1, 0.5f}));
        const float* lights = floats(row.m_block, 576);
        EXPECT_EQ((std::vector<float>(lights, lights + 4)), (std::vector<float>{-15, 15, 15, 0}));
        // Each of these offsets must read exactly 0 in both blocks.
        for (std::size_t offset : {336u, 560u, 592u, 816u, 832u, 844u})
            EXPECT_EQ(*floats(row.m_block, offset), 0.0f) << offset;
        const float* screen = floats(row.m_block, 848);
        // Offset 848 holds the render size 1920 x 1080 followed by two zeros.
        EXPECT_EQ((std::vector<float>(screen, screen + 4)), (std::vector<float>{1920, 1080, 0, 0}));
    }
}

// For several camera placements, every ground point the camera sees within the shadow distance
// must fall inside the fitted window once it is mapped into the light's view.
TEST(ShadowWindow, HoldsWhatTheCameraSeesWithinTheShadowDistanceAndNoMore) {
    const float up[3] = {0, 0, 1}, light[3] = {-15, 15, 15}, towardsOrigin[3] = {15, -15, -15};
    CMatrix lightViewProj = matrix::Multiply(matrix::Multiply(camera::LookTo(light, towardsOrigin, up), camera::Mirror()),
                                             camera::Projection(45.0f, 1.0f));
    struct CCase {
        const char* m_name;
        float m_eye[3], m_target[3];
    } cases[] = {
        {"start position", {-5, 0, 5}, {0, 0, 1.2f}},
        {"mid-field", {-3.5f, 2.5f, 5}, {1.5f, 2.5f, 1.2f}},
        {"near the field's edge", {0, -4, 5}, {5, -4, 1.2f}},
    };
    const float aspect = 1363.0f / 731.0f, distance = CCamera::SHADOW_DISTANCE;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        const float direction[3] = {c.m_target[0] - c.m_eye[0], c.m_target[1] - c.m_eye[1], c.m_target[2] - c.m_eye[2]};
        float window[4];
        // The window holds per-axis scales less one in [0] and [1] and a centre in [2] and [3]. A
        // point at n maps to (n - centre) · scale.
        camera::FitShadowWindow(c.m_eye, direction, 45.0f, aspect, distance, lightViewProj, window);
        float scale[2] = {window[0] + 1, window[1] + 1};
        EXPECT_GE(scale[0], 1.0f);
        EXPECT_GE(scale[1], 1.0f);
        // A product of scales above 1.2 means the window covers a smaller part of the light's view
        // than the whole.
        EXPECT_GT(scale[0] * scale[1], 1.2f) << "the window gains texels over the whole light's view";
        // Points the camera sees on the ground within the distance land inside
        // the window (in -1..1 after it), unless outside the light's view anyway.
        CMatrix view = matrix::Multiply(camera::LookTo(c.m_eye, direction, up), camera::Mirror());
        CMatrix proj = camera::Projection(45.0f, aspect);
        int inside = 0;
        for (float gx = -30; gx <= 30; gx += 0.5f)
            for (float gy = -30; gy <= 30; gy += 0.5f) {
                float point[4] = {gx, gy, 0, 1}, v[4], clip[4], light4[4];
                matrix::TransformRow(point, view, v);
                matrix::TransformRow(v, proj, clip);
                // Seen means in front of the camera, inside its horizontal and vertical bounds,
                // and at a view depth from the near plane 1 up to the shadow distance.
                bool seen = clip[3] > 0 && std::fabs(clip[0]) <= clip[3] && std::fabs(clip[1]) <= clip[3] && v[2] >= 1 &&
                            v[2] <= distance;
                if (!seen) continue;
                matrix::TransformRow(point, lightViewProj, light4);
                float nx = light4[0] / light4[3], ny = light4[1] / light4[3];
                if (std::fabs(nx) > 1 || std::fabs(ny) > 1) continue;
                ++inside;
                EXPECT_LE(std::fabs((nx - window[2]) * scale[0]), 1.0f) << gx << "," << gy;
                EXPECT_LE(std::fabs((ny - window[3]) * scale[1]), 1.0f) << gx << "," << gy;
            }
        // More than 100 checked points keep the test from passing on an empty sample.
        EXPECT_GT(inside, 100);
    }
    // A camera whose view reaches behind the light keeps the whole light's view.
    const float eye[3] = {-20, 20, 20}, direction[3] = {1, 0, 0};
    // Starting from 9s proves the call writes all four values: zeros mean scale 1 and centre 0,
    // the whole light's view.
    float window[4] = {9, 9, 9, 9};
    camera::FitShadowWindow(eye, direction, 45.0f, aspect, distance, lightViewProj, window);
    EXPECT_EQ((std::vector<float>(window, window + 4)), (std::vector<float>{0, 0, 0, 0}));
}

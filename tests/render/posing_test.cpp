#include "render/CRenderModel.h"

#include "MatrixAssertions.h"
#include "RenderTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace render_test;

struct CVector {
    float x, y, z;
};

// Clips of the fixture, by index.
enum Clip { RAMP, HOLD, TWICE, EMPTY, LIFT, BLINK, TILT };

// A three-bone skeleton, root (0, 0, 1) with children arm (1, 0, 0) and leg
// (0, 5, 0), each with the inverse of its bind pose, and clips that animate
// the arm by translations along x, so that the arm's local x tells which pose
// or which blend of poses it shows.
class Posing : public ::testing::Test {
protected:
    void SetUp() override {
        CBone* root = AddBone(m_model, "root", nullptr);
        CBone* arm = AddBone(m_model, "arm", root);
        CBone* leg = AddBone(m_model, "leg", root);
        SetBind(root, matrix::Translation(0, 0, 1), matrix::Translation(0, 0, -1));
        SetBind(arm, matrix::Translation(1, 0, 0), matrix::Translation(-1, 0, -1));
        SetBind(leg, matrix::Translation(0, 5, 0), matrix::Translation(0, -5, -1));

        AddTrack(m_model, *AddClip(m_model, "ramp"), "arm", {0, 1, 2}, {X(10), X(20), X(30)});
        AddTrack(m_model, *AddClip(m_model, "hold"), "arm", {0, 2}, {X(100), X(100)});
        CAnimation* twice = AddClip(m_model, "twice");
        AddTrack(m_model, *twice, "arm", {0}, {X(1)});
        AddTrack(m_model, *twice, "arm", {0}, {X(2)});
        AddClip(m_model, "empty");
        AddTrack(m_model, *AddClip(m_model, "lift"), "root", {0}, {matrix::Translation(0, 0, 3)});
        AddTrack(m_model, *AddClip(m_model, "blink"), "arm", {0, 0.00005f}, {X(1), X(2)});
        const CMatrix tilted = matrix::Multiply(matrix::RotationX(matrix::DegreesToRadians(90)), X(1));
        AddTrack(m_model, *AddClip(m_model, "tilt"), "arm", {0}, {tilted});
        ASSERT_TRUE(m_render.Build(&m_model));
    }

    static void SetBind(CBone* bone, const CMatrix& joint, const CMatrix& invBind) {
        StoreAsModelMatrix(bone->m_jointMatrix, joint);
        StoreAsModelMatrix(bone->m_invBindMatrix, invBind);
    }
    static CMatrix X(float x) { return matrix::Translation(x, 0, 0); }

    CRenderBone* Root() const { return m_render.Bone(0); }
    CRenderBone* Arm() const { return m_render.Bone(1); }
    CRenderBone* Leg() const { return m_render.Bone(2); }
    float ArmX() const { return Arm()->m_localMatrix.m_elements[12]; }
    // One frame tick: the clock advances by 8, then the pose follows.
    void Tick() {
        m_render.m_frameCounter += 8;
        m_render.UpdatePose();
    }

    CModelData m_model;
    CRenderModel m_render;
};

struct PlaybackStep {
    int ticks;  // frame ticks before the check; 0: one pose update without a tick
    float armX;
    int64_t counter;
    int finished;
};

struct PlaybackCase {
    const char* name;
    float speed;
    uint8_t loop;
    int32_t blendUpdates;
    std::vector<PlaybackStep> steps;
};

// The "ramp" clip (keys 0, 1, 2 at x 10, 20, 30) started with restart 1.
TEST_F(Posing, ClipPlaybackFollowsTheClock) {
    const PlaybackCase cases[] = {
        {"clock 0 takes the first pose", 1, 1, 0, {{0, 10, 0, 0}}},
        // Speed 3: t = counter x 3 / 50; 40 gives t = 2.4 > 2.
        {"a looping clip shows its last pose and restarts", 3, 1, 0,
         {{1, 14.8f, 8, 0}, {3, 29.2f, 32, 0}, {1, 30, 0, 0}, {1, 14.8f, 8, 0}}},
        {"a one-shot clip finishes, then holds its pose at time 0", 3, 0, 0,
         {{4, 29.2f, 32, 0}, {1, 30, 0, 1}, {1, 10, 0, 1}, {2, 10, 0, 1}}},
        // The fade starts from the clip's own pose at t = 5 / 50 (x 11) and
        // reaches the sampled pose (11 + 1.6 per tick) after 5 updates.
        {"restart with n = 5 starts the clock at 5 and fades over 5 updates", 1, 1, 5,
         {{1, 11.32f, 13, 0}, {1, 12.28f, 21, 0}, {1, 13.88f, 29, 0}, {1, 16.12f, 37, 0}, {1, 19, 45, 0}, {1, 20.6f, 53, 0}}},
    };
    for (const PlaybackCase& test : cases) {
        SCOPED_TRACE(test.name);
        CRenderModel render;
        ASSERT_TRUE(render.Build(&m_model));
        ASSERT_TRUE(render.SetAnimation(RAMP, test.blendUpdates, test.speed, test.loop, 1));
        EXPECT_EQ(render.m_frameCounter, test.blendUpdates);
        for (const PlaybackStep& step : test.steps) {
            if (step.ticks == 0) render.UpdatePose();
            for (int i = 0; i < step.ticks; ++i) {
                render.m_frameCounter += 8;
                render.UpdatePose();
            }
            EXPECT_NEAR(render.Bone(1)->m_localMatrix.m_elements[12], step.armX, 2e-3f);
            EXPECT_EQ(render.m_frameCounter, step.counter);
            EXPECT_EQ(render.m_finished, step.finished);
        }
    }
}

TEST_F(Posing, ZeroFadeLengthSwitchesAtOnceOnTheRunningClock) {
    ASSERT_TRUE(m_render.SetAnimation(HOLD, 0, 1, 1, 1));
    Tick();
    Tick();
    EXPECT_FLOAT_EQ(ArmX(), 100);
    ASSERT_TRUE(m_render.SetAnimation(RAMP, 0, 1, 1, 0));
    EXPECT_EQ(m_render.m_frameCounter, 16);
    m_render.UpdatePose();
    EXPECT_NEAR(ArmX(), 10 + 10 * 16 / 50.0f, 2e-3f);
    EXPECT_EQ(Arm()->m_blending, 0);
}

// Only restart 1 restarts the clock; any other byte keeps it running, and the
// bones then fade from the old clip sampled at the running clock.
TEST_F(Posing, OnlyRestartOneRestartsTheClock) {
    struct Case {
        uint8_t restart;
        int64_t counter;
        float fadeFrom;  // the arm's blend start: hold (100) or ramp at t = 16 / 50
    } cases[] = {{1, 3, 10 + 10 * 3 / 50.0f}, {0, 16, 100}, {2, 16, 100}, {255, 16, 100}};
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.restart));
        CRenderModel render;
        ASSERT_TRUE(render.Build(&m_model));
        ASSERT_TRUE(render.SetAnimation(HOLD, 0, 1, 1, 1));
        render.m_frameCounter = 16;
        ASSERT_TRUE(render.SetAnimation(RAMP, 3, 1, 1, test.restart));
        EXPECT_EQ(render.m_frameCounter, test.counter);
        EXPECT_EQ(render.m_animationIndex, RAMP);
        EXPECT_NEAR(render.Bone(1)->m_blendFromMatrix.m_elements[12], test.fadeFrom, 1e-4f);
    }
}

TEST_F(Posing, ABoneBothClipsAnimateFadesFromTheOldClipsPose) {
    ASSERT_TRUE(m_render.SetAnimation(HOLD, 0, 1, 1, 1));
    m_render.UpdatePose();
    ASSERT_TRUE(m_render.SetAnimation(RAMP, 4, 1, 1, 0));
    // Clock at 0: from the old clip's 100 towards the new clip's 10 in 4 updates.
    for (float expected : {77.5f, 55.0f, 32.5f, 10.0f}) {
        m_render.UpdatePose();
        EXPECT_NEAR(ArmX(), expected, 1e-4f);
    }
    EXPECT_EQ(Arm()->m_blending, 0);
}

TEST_F(Posing, TheLaterOfTwoTracksForOneBoneWins) {
    ASSERT_TRUE(m_render.SetAnimation(TWICE, 0, 1, 1, 1));
    m_render.UpdatePose();
    EXPECT_FLOAT_EQ(ArmX(), 2);
}

TEST_F(Posing, AnUntouchedBoneKeepsItsJointMatrix) {
    ASSERT_TRUE(m_render.SetAnimation(RAMP, 0, 1, 1, 1));
    Tick();
    EXPECT_TRUE(MatricesNear(Leg()->m_localMatrix, matrix::Translation(0, 5, 0), 0.0f));
    EXPECT_TRUE(MatricesNear(Leg()->m_finalMatrix, matrix::Identity()));
}

TEST_F(Posing, SkinningMatricesMoveBonesFromTheirBindPose) {
    // The arm, bound at x 1, posed at x 10: its vertices move by 9.
    ASSERT_TRUE(m_render.SetAnimation(RAMP, 0, 1, 1, 1));
    m_render.UpdatePose();
    EXPECT_TRUE(MatricesNear(Arm()->m_finalMatrix, matrix::Translation(9, 0, 0)));
    EXPECT_TRUE(MatricesNear(Root()->m_finalMatrix, matrix::Identity()));

    // The root lifted from z 1 to z 3 carries both children along.
    ASSERT_TRUE(m_render.SetAnimation(LIFT, 0, 1, 1, 1));
    m_render.UpdatePose();
    for (CRenderBone* bone : {Root(), Arm(), Leg()}) EXPECT_TRUE(MatricesNear(bone->m_finalMatrix, matrix::Translation(0, 0, 2)));

    // The arm turned a quarter about x at its joint (1, 0, 1): the joint stays,
    // a vertex one unit above it swings to one unit towards -y.
    ASSERT_TRUE(m_render.SetAnimation(TILT, 0, 1, 1, 1));
    m_render.UpdatePose();
    for (const auto& [bound, posed] : {std::pair<CVector, CVector>{{1, 0, 1}, {1, 0, 1}}, {{1, 0, 2}, {1, -1, 1}}}) {
        const float in[4] = {bound.x, bound.y, bound.z, 1};
        float out[4];
        matrix::TransformRow(in, Arm()->m_finalMatrix, out);
        EXPECT_NEAR(out[0], posed.x, 1e-4f);
        EXPECT_NEAR(out[1], posed.y, 1e-4f);
        EXPECT_NEAR(out[2], posed.z, 1e-4f);
    }
}

TEST_F(Posing, BindPoseGivesIdentitySkinningMatrices) {
    ASSERT_TRUE(m_render.SetAnimation(LIFT, 0, 1, 1, 1));
    m_render.UpdatePose();
    ASSERT_FALSE(MatricesNear(Arm()->m_finalMatrix, matrix::Identity()));
    ASSERT_TRUE(m_render.SetAnimation(EMPTY, 0, 1, 1, 1));
    m_render.UpdatePose();
    for (CRenderBone* bone : {Root(), Arm(), Leg()}) EXPECT_TRUE(MatricesNear(bone->m_finalMatrix, matrix::Identity()));
}

TEST_F(Posing, AClipShorterThanTheWrapResolutionDoesNotDivideByZero) {
    ASSERT_TRUE(m_render.SetAnimation(BLINK, 0, 1, 1, 1));
    m_render.UpdatePose();  // t = 0: wrapped to 0, the first pose
    EXPECT_FLOAT_EQ(ArmX(), 1);
    m_render.m_frameCounter = 1;  // t = 0.02, past the last key
    m_render.UpdatePose();
    EXPECT_FLOAT_EQ(ArmX(), 2);
    EXPECT_EQ(m_render.m_frameCounter, 0);
}

TEST_F(Posing, SampleTrackWrapsInterpolatesAndReportsTheEnd) {
    const CRenderAnimationTrack& ramp = *m_render.Animation(RAMP)->m_tracks->PointerAt<CRenderAnimationTrack>(0);
    struct Case {
        float time;
        float armX;
        bool ended;
    } cases[] = {
        {0, 10, false},         {0.5f, 15, false},
        {1.23456f, 22.345f, false},  // cut to four decimals first
        {2, 10, false},         // exactly the last key wraps to 0
        {2.5f, 30, true},       // past the end: the last pose
        {-1, 10, false},        // before the first key: the first pose
    };
    for (const Case& test : cases) {
        m_render.m_frameCounter = 77;
        bool ended = !test.ended;
        CMatrix pose = m_render.SampleTrack(ramp, test.time, &ended);
        EXPECT_NEAR(pose.m_elements[12], test.armX, 1e-3f) << test.time;
        EXPECT_EQ(ended, test.ended) << test.time;
        EXPECT_EQ(m_render.m_frameCounter, test.ended ? 0 : 77) << test.time;
    }
}

// Key times come from files: times whose ten-thousandths overflow 32 bits,
// and a NaN time, still sample defined poses.
TEST_F(Posing, SampleTrackGuardsTimesOutsideTheWrapRange) {
    CRenderAnimationTrack track;
    for (float time : {0.0f, 1e6f}) track.m_keyTimes->AppendValue(time);
    for (float x : {0.0f, 1e6f}) track.m_poseMatrices->AppendValue(X(x));
    bool ended = true;
    EXPECT_NEAR(m_render.SampleTrack(track, 250000.0f, &ended).m_elements[12], 250000.0f, 1.0f);
    EXPECT_FALSE(ended);
    EXPECT_FLOAT_EQ(m_render.SampleTrack(track, std::nanf(""), &ended).m_elements[12], 0.0f);
    EXPECT_FALSE(ended);
}

TEST_F(Posing, TracksWithoutMatchingKeysAndPosesAreSafe) {
    CRenderAnimationTrack track;
    bool ended = true;
    EXPECT_TRUE(MatricesNear(m_render.SampleTrack(track, 0.5f, &ended), matrix::Identity(), 0.0f));
    EXPECT_FALSE(ended);
    // Three key times but one pose: only the key that has a pose counts.
    for (float time : {0.0f, 1.0f, 2.0f}) track.m_keyTimes->AppendValue(time);
    track.m_poseMatrices->AppendValue(matrix::Translation(4, 0, 0));
    EXPECT_FLOAT_EQ(m_render.SampleTrack(track, 0.0f, &ended).m_elements[12], 4);
    EXPECT_FLOAT_EQ(m_render.SampleTrack(track, 1.5f, &ended).m_elements[12], 4);
    EXPECT_TRUE(ended);
}

TEST_F(Posing, OutOfRangeClipsChangeNothingButTheWorldMatrix) {
    ASSERT_TRUE(m_render.SetAnimation(RAMP, 0, 1, 1, 1));
    m_render.m_frameCounter = 30;
    for (int32_t index : {-1, TILT + 1, 1000}) {
        EXPECT_FALSE(m_render.SetAnimation(index, 3, 2, 0, 1));
        EXPECT_EQ(m_render.m_animationIndex, RAMP);
        EXPECT_EQ(m_render.m_frameCounter, 30);
        EXPECT_EQ(m_render.m_speed, 1.0f);
    }
    m_render.UpdatePose();
    const float posedX = ArmX();

    m_render.m_animationIndex = TILT + 1;
    m_render.m_position[0] = 4;
    m_render.m_frameCounter = 60;
    m_render.UpdatePose();
    EXPECT_FLOAT_EQ(m_render.m_world.m_elements[12], 4);
    EXPECT_FLOAT_EQ(ArmX(), posedX);
    EXPECT_EQ(m_render.m_frameCounter, 60);
}

TEST_F(Posing, AnInstanceThatIsNotAnimatedKeepsItsBones) {
    ASSERT_TRUE(m_render.SetAnimation(RAMP, 0, 1, 1, 1));
    m_render.UpdatePose();
    m_render.m_animate = 0;
    Tick();
    EXPECT_FLOAT_EQ(ArmX(), 10);
}

// World = S x Rx x Ry x Rz x T, worked out by hand for one point each.
TEST(PoseWorldMatrix, ScaleRotationsAndTranslationApplyInOrder) {
    struct Case {
        const char* name;
        float scale[3], angles[3], position[3], point[3], expected[3], turned[3];
    } cases[] = {
        // (1,0,0) scaled to (2,0,0), turned about z to (0,2,0), moved to (1,4,3).
        {"scale, z turn, move", {2, 2, 2}, {0, 0, 90}, {1, 2, 3}, {1, 0, 0}, {1, 4, 3}, {0, 1, 0}},
        // (0,1,0) turned about x to (0,0,1), then about y to (1,0,0), moved to (6,6,7).
        // The other order would give (5,6,8).
        {"x turn before y turn", {1, 1, 1}, {90, 90, 0}, {5, 6, 7}, {0, 1, 0}, {6, 6, 7}, {1, 0, 0}},
        {"non-uniform scale", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 1, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CRenderModel render;
        for (int i = 0; i < 3; ++i) {
            render.m_scale[i] = test.scale[i];
            render.m_angles[i] = test.angles[i];
            render.m_position[i] = test.position[i];
        }
        render.UpdatePose();
        const float point[4] = {test.point[0], test.point[1], test.point[2], 1};
        float world[4], turned[4];
        matrix::TransformRow(point, render.m_world, world);
        const float direction[4] = {test.point[0], test.point[1], test.point[2], 0};
        matrix::TransformRow(direction, render.m_rotation, turned);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(world[i], test.expected[i], 1e-4f);
            EXPECT_NEAR(turned[i], test.turned[i], 1e-4f);
        }
    }
}

// A bone whose inverse bind x joint is singular (zero scale from a file)
// adds nothing of its own, and no NaN or infinity reaches the palette.
TEST(PoseSkinning, ASingularBindTransformGivesTheParentsMatrix) {
    CModelData model;
    CBone* root = AddBone(model, "root", nullptr);
    CBone* flat = AddBone(model, "flat", root);
    StoreAsModelMatrix(flat->m_jointMatrix, matrix::Scaling(0, 0, 0));
    AddTrack(model, *AddClip(model, "lift"), "root", {0}, {matrix::Translation(0, 0, 3)});
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    ASSERT_TRUE(render.SetAnimation(0, 0, 1, 1, 1));
    render.UpdatePose();
    EXPECT_TRUE(matrix::IsFinite(render.Bone(1)->m_finalMatrix));
    EXPECT_TRUE(MatricesNear(render.Bone(1)->m_finalMatrix, matrix::Translation(0, 0, 3)));
}

}  // namespace

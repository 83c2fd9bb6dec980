// UpdatePose on a character-sized skeleton: 60 bones (a spine with two arms
// and two legs), every bone animated by a 30-key clip, cross-fading into a
// second clip for the whole run, with the clock advanced by one frame tick
// (8) per update. Reported in microseconds per update.

#include "render/CRenderModel.h"

#include "RenderTestModels.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <initializer_list>
#include <string>

namespace {

using namespace render_test;

constexpr int BONE_COUNT = 60;
constexpr int KEY_COUNT = 30;

// Four limbs of 12 bones hang off a spine of 12.
void AddSkeleton(CModelData& model) {
    CBone* spine = nullptr;
    for (int i = 0; i < 12; ++i) spine = AddBone(model, "spine" + std::to_string(i), spine);
    for (int limb = 0; limb < 4; ++limb) {
        CBone* parent = model.m_bones->PointerAt<CBone>(limb * 3 + 2);
        for (int i = 0; i < 12; ++i) {
            parent = AddBone(model, "limb" + std::to_string(limb) + "_" + std::to_string(i), parent);
            StoreAsModelMatrix(parent->m_jointMatrix, matrix::Translation(0.1f, 0, 0.2f));
            StoreAsModelMatrix(parent->m_invBindMatrix, matrix::Translation(-0.1f * i, 0, -0.2f * i));
        }
    }
}

// One track per bone, KEY_COUNT keys over two seconds, each pose a turn and a move.
void AddSwingClip(CModelData& model, const char* id, float amplitude) {
    CAnimation* clip = AddClip(model, id);
    for (int b = 0; b < BONE_COUNT; ++b) {
        const CBone* bone = model.m_bones->PointerAt<CBone>(b);
        CAnimationTrack* track = AddTrack(model, *clip, std::string(bone->m_id.View().begin(), bone->m_id.View().end()), {}, {});
        for (int k = 0; k < KEY_COUNT; ++k) {
            track->m_keyTimes->AppendValue(2.0f * k / (KEY_COUNT - 1));
            const CMatrix pose = matrix::Multiply(matrix::RotationZ(amplitude * k), matrix::Translation(0.1f, 0, 0.2f));
            float stored[16];
            StoreAsModelMatrix(stored, pose);
            track->m_poseMatrices->Append(stored);
        }
    }
}

void BM_UpdatePoseWhileCrossFading(benchmark::State& state) {
    CModelData model;
    AddSkeleton(model);
    AddSwingClip(model, "WALK", 0.05f);
    AddSwingClip(model, "SWING", -0.08f);
    CRenderModel render;
    render.Build(&model);
    render.SetAnimation(0, 0, 1, 1, 1);
    render.UpdatePose();
    // A fade that never ends within the run: every update blends every bone.
    render.SetAnimation(1, INT_MAX, 1, 1, 0);
    for (auto _ : state) {
        render.m_frameCounter += 8;
        render.UpdatePose();
        benchmark::DoNotOptimize(render.Bone(BONE_COUNT - 1)->m_finalMatrix);
    }
    if (render.Bone(BONE_COUNT - 1)->m_blending != 1) state.SkipWithError("the cross-fade ended during the run");
}
BENCHMARK(BM_UpdatePoseWhileCrossFading)->Unit(benchmark::kMicrosecond);

}  // namespace

// Posing of CRenderModel: world matrices, clip sampling, cross-fades and the
// skinning matrices of every bone (see render/CRenderModel.h).

#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>

namespace {

// The clock counts 50 units per second of clip time at speed 1.
float ClipTime(int64_t frameCounter, float speed) { return static_cast<float>(frameCounter) * speed / 50.0f; }

// Folds a clip time of at most `last` into the clip: the remainder of whole
// ten-thousandths (32-bit, truncated toward zero), so a time below `last` is
// cut to four decimals and `last` itself gives 0. Key times come from files,
// so the degenerate cases are defined here: a clip shorter than one
// ten-thousandth (nothing to divide by) and a non-finite time give 0; times
// beyond the 32-bit range (clips of days) are already inside the clip.
float WrapClipTime(float time, float last) {
    const float scaledTime = time * 10000.0f;
    const float scaledLast = last * 10000.0f;
    if (!std::isfinite(scaledTime) || !std::isfinite(scaledLast)) return 0.0f;
    constexpr float INT32_LIMIT = 2147483520.0f;  // the largest float below 2^31
    if (std::fabs(scaledTime) > INT32_LIMIT || std::fabs(scaledLast) > INT32_LIMIT) return time;
    const int32_t period = static_cast<int32_t>(scaledLast);
    if (period == 0) return 0.0f;
    const int32_t ticks = static_cast<int32_t>(scaledTime);
    // Inside the clip the remainder is the ticks themselves; only the very end
    // wraps, so the (slow) division runs only there.
    const int32_t wrapped = (ticks < period && ticks > -period) ? ticks : ticks % period;
    return static_cast<float>(wrapped) / 10000.0f;
}

float KeyTime(const CRenderAnimationTrack& track, int64_t key) { return *track.m_keyTimes->GetAs<float>(key); }
const CMatrix& Pose(const CRenderAnimationTrack& track, int64_t key) { return *track.m_poseMatrices->GetAs<CMatrix>(key); }

// Fades from the bone's m_blendFromMatrix towards its freshly sampled local
// matrix; the fade counts pose updates, and pauses while a one-shot clip holds.
void ApplyCrossFade(CRenderBone& bone, bool finished) {
    if (bone.m_blending != 1 || finished) return;
    bone.m_blendCounter += 1;
    if (bone.m_blendCounter >= bone.m_blendLength) {
        bone.m_blending = 0;
        bone.m_blendLength = 0;
        bone.m_blendCounter = 0;
        return;
    }
    const float f = static_cast<float>(bone.m_blendCounter) / static_cast<float>(bone.m_blendLength);
    bone.m_localMatrix = matrix::Blend(bone.m_blendFromMatrix, bone.m_localMatrix, f);
}

}  // namespace

void CRenderModel::UpdatePose() {
    UpdateWorldMatrices();
    const CRenderAnimation* clip = Animation(m_animationIndex);
    if (m_animate == 0 || clip == nullptr || m_boneRoots->m_count == 0) return;
    if (m_finished == 1 && m_loop == 0) m_frameCounter = 0;
    const float time = ClipTime(m_frameCounter, m_speed);

    for (CRenderBone* bone : m_treeOrder) {
        bone->m_finalMatrix = matrix::Identity();
        if (bone->m_parent != nullptr) bone->m_localMatrix = bone->m_jointMatrix;
    }
    const bool ended = SampleCurrentClip(*clip, time);
    ComputeSkinningMatrices();
    if (ended && m_loop == 0) m_finished = 1;
}

void CRenderModel::UpdateWorldMatrices() {
    using namespace matrix;
    m_rotation = Multiply(Multiply(RotationX(DegreesToRadians(m_angles[0])), RotationY(DegreesToRadians(m_angles[1]))),
                          RotationZ(DegreesToRadians(m_angles[2])));
    const CMatrix scaled = Scaling(m_scale[0], m_scale[1], m_scale[2]);
    m_world = Multiply(Multiply(scaled, m_rotation), Translation(m_position[0], m_position[1], m_position[2]));
}

// Gives every palette bone its local matrix for `time`: the joint matrix, or
// the sample of the last track that animates the bone, cross-faded. Every
// track's m_bone is a palette bone (CopyAnimations binds them so), which makes
// one pass over the tracks equal to looking up each bone's tracks in turn.
// True when a track passed its last key.
bool CRenderModel::SampleCurrentClip(const CRenderAnimation& clip, float time) {
    for (int64_t i = 0; i < m_bones->m_count; ++i) Bone(i)->m_localMatrix = Bone(i)->m_jointMatrix;
    bool ended = false;
    for (int64_t i = 0; i < clip.m_tracks->m_count; ++i) {
        const CRenderAnimationTrack* track = clip.m_tracks->PointerAt<CRenderAnimationTrack>(i);
        if (track->m_bone == nullptr) continue;
        bool trackEnded = false;
        track->m_bone->m_localMatrix = SampleTrack(*track, time, &trackEnded);
        ended = ended || trackEnded;
    }
    for (int64_t i = 0; i < m_bones->m_count; ++i) ApplyCrossFade(*Bone(i), m_finished != 0);
    return ended;
}

// Skinning matrix of each bone, parents first: D = B x inverse(A) with
// A = invBind x joint (bind pose) and B = invBind x local (current pose),
// followed by the parent's matrix. A bone whose A cannot be inverted (a
// degenerate bind transform, e.g. a zero scale from a file) adds no transform
// of its own; a product that overflows falls back to the parent's matrix.
// Either way no non-finite value reaches the shaders or the colliders.
void CRenderModel::ComputeSkinningMatrices() {
    using namespace matrix;
    for (CRenderBone* bone : m_treeOrder) {
        const CMatrix own = bone->m_bindPoseInvertible != 0
                                ? Multiply(Multiply(bone->m_invBindMatrix, bone->m_localMatrix), bone->m_bindPoseInverse)
                                : Identity();
        const CMatrix inherited = bone->m_parent != nullptr ? bone->m_parent->m_finalMatrix : Identity();
        const CMatrix final = bone->m_parent != nullptr ? Multiply(own, inherited) : own;
        bone->m_finalMatrix = IsFinite(final) ? final : inherited;
    }
}

CMatrix CRenderModel::SampleTrack(const CRenderAnimationTrack& track, float time, bool* ended) {
    *ended = false;
    // Key times and poses run in step; a file that gives more of one than of
    // the other contributes only the keys that have both.
    const int64_t keyCount = std::min(track.m_keyTimes->m_count, track.m_poseMatrices->m_count);
    if (keyCount == 0) return matrix::Identity();
    const float last = KeyTime(track, keyCount - 1);
    if (time > last) {
        // Past the end: show the last pose; the clock restarts, which is how looping clips loop.
        m_frameCounter = 0;
        *ended = true;
        return Pose(track, keyCount - 1);
    }
    const float clipTime = WrapClipTime(time, last);
    const float* keyTimes = track.m_keyTimes->GetAs<float>(0);
    int64_t key = 0;
    while (key < keyCount && !(keyTimes[key] >= clipTime)) ++key;
    if (key == keyCount) return matrix::Identity();
    if (key == 0) return Pose(track, 0);
    const float before = KeyTime(track, key - 1);
    const float f = (clipTime - before) / (KeyTime(track, key) - before);
    return matrix::Blend(Pose(track, key - 1), Pose(track, key), f);
}

bool CRenderModel::SetAnimation(int32_t index, int32_t blendUpdates, float speed, uint8_t loop, uint8_t restart) {
    const CRenderAnimation* clip = Animation(index);
    if (clip == nullptr) return false;
    // Only the value 1 restarts: restart is a byte that callers pass as a
    // flag, and any other value keeps the clock running.
    if (restart == 1) {
        m_animationIndex = index;
        m_frameCounter = blendUpdates;
    }
    const CRenderAnimation* oldClip = Animation(m_animationIndex);
    m_loop = loop;
    m_speed = speed;
    m_finished = 0;
    const float time = ClipTime(m_frameCounter, speed);
    for (int64_t i = 0; i < m_bones->m_count; ++i) {
        Bone(i)->m_blending = 0;
        Bone(i)->m_blendLength = 0;
        Bone(i)->m_blendCounter = 0;
    }
    // New clip first, then the old one: a bone that both animate fades from
    // the old clip's pose, a bone only the new clip animates from its own.
    for (const CRenderAnimation* source : {clip, oldClip}) {
        if (source == nullptr) continue;
        for (int64_t i = 0; i < source->m_tracks->m_count; ++i) {
            const CRenderAnimationTrack* track = source->m_tracks->PointerAt<CRenderAnimationTrack>(i);
            bool ignored = false;
            const CMatrix pose = SampleTrack(*track, time, &ignored);
            CRenderBone* bone = track->m_bone;
            if (bone == nullptr) continue;
            bone->m_blendFromMatrix = pose;
            bone->m_blending = 1;
            bone->m_blendLength = blendUpdates;
            bone->m_blendCounter = 0;
        }
    }
    m_animationIndex = index;
    return true;
}

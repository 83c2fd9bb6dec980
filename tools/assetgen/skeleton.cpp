/*
 * Builds bone rotations in the row-vector convention and turns a CSkeleton's poses into matrices
 * for CModelData. LocalMatrix turns one bone's pose into rotation × joint translation.
 * GlobalMatrices chains those down the palette. AddBones and AddClip transpose the results with
 * StoreFileMatrix into the model's bone tree and animation tracks. Every loop assumes that a
 * parent's palette index is smaller than its child's.
 */
#include "skeleton.h"

#include <cmath>
#include <cstring>

namespace assetgen {

namespace {

constexpr float RADIANS_PER_DEGREE = 3.14159265358979f / 180.0f;
constexpr int BONE_TYPE_JOINT = 2;

CVec3 Row(const CMatrix& m, int row) {
    return {m.m_elements[row * 4 + 0], m.m_elements[row * 4 + 1], m.m_elements[row * 4 + 2]};
}

CMatrix FromRows(CVec3 x, CVec3 y, CVec3 z) {
    CMatrix m = matrix::Identity();
    const CVec3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        m.m_elements[r * 4 + 0] = rows[r].x;
        m.m_elements[r * 4 + 1] = rows[r].y;
        m.m_elements[r * 4 + 2] = rows[r].z;
    }
    return m;
}

// Rows: main, side made perpendicular to main, and their cross product.
CMatrix Frame(CVec3 main, CVec3 side) {
    CVec3 a = Normalize(main);
    // Gram–Schmidt step: it removes side's component along main, so side need not be perpendicular
    // to main, but it must not be parallel to it.
    CVec3 b = Normalize(side - a * Dot(side, a));
    return FromRows(a, b, Cross(a, b));
}

}  // namespace

// Each char becomes one char16_t of the same value, which suits plain ASCII bone names.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

CMatrix EulerDegrees(float x, float y, float z) {
    return matrix::Multiply(matrix::Multiply(matrix::RotationX(x * RADIANS_PER_DEGREE), matrix::RotationY(y * RADIANS_PER_DEGREE)),
                            matrix::RotationZ(z * RADIANS_PER_DEGREE));
}

CMatrix AimRotation(CVec3 fromMain, CVec3 fromSide, CVec3 toMain, CVec3 toSide) {
    // Row vectors: v x R maps the rows of the first frame onto those of the
    // second, so R = inverse(F0) x F1 = transpose(F0) x F1.
    return matrix::Multiply(matrix::Transpose(Frame(fromMain, fromSide)), Frame(toMain, toSide));
}

CMatrix RotationBetween(CVec3 from, CVec3 to) {
    CVec3 a = Normalize(from), b = Normalize(to);
    CVec3 axis = Cross(a, b);
    if (Length(axis) < 1e-6f) {
        if (Dot(a, b) > 0) return matrix::Identity();
        // Opposite directions: half a turn about any axis across them.
        axis = Cross(a, std::fabs(a.x) < 0.9f ? CVec3{1, 0, 0} : CVec3{0, 1, 0});
    }
    axis = Normalize(axis);
    // The axis is perpendicular to both directions, so mapping (a, axis) onto (b, axis) keeps the
    // axis fixed and turns a onto b about it.
    return AimRotation(a, axis, b, axis);
}

CMatrix BlendRotation(const CMatrix& a, const CMatrix& b, float t) {
    CMatrix blended = matrix::Blend(a, b, t);
    // An element-wise blend is generally not a rotation. Keeping row 0's direction, making row 1
    // perpendicular to it and rebuilding row 2 as their cross product turns it back into one.
    return Frame(Row(blended, 0), Row(blended, 1));
}

float SmoothStep(float edge0, float edge1, float x) {
    float t = std::fmin(std::fmax((x - edge0) / (edge1 - edge0), 0.0f), 1.0f);
    // Example: an x halfway between the edges gives t = 0.5, and 0.25 × 2 = 0.5. Outside the edges
    // the result is held at 0 or 1.
    return t * t * (3.0f - 2.0f * t);
}

float Wave(float phase) { return std::sin(2.0f * 3.14159265358979f * phase); }

int CSkeleton::Find(const std::string& name) const {
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].m_name == name) return static_cast<int>(i);
    return -1;
}

CMatrix CSkeleton::LocalMatrix(int bone, const CBonePose& pose) const {
    if (pose.m_hasLocal) return pose.m_local;
    const CBoneSpec& desc = Bone(bone);
    CVec3 parentHead = desc.m_parent >= 0 ? Bone(desc.m_parent).m_head : CVec3{0, 0, 0};
    // Example: a parent head at (0,1,0) and an own head at (0,1.5,0), with no offset, give a joint
    // translation of (0,0.5,0).
    CVec3 joint = desc.m_head - parentHead + pose.m_offset;
    return matrix::Multiply(pose.m_rotation, matrix::Translation(joint.x, joint.y, joint.z));
}

std::vector<CMatrix> CSkeleton::GlobalMatrices(const CPose& pose) const {
    std::vector<CMatrix> globals(m_bones.size(), matrix::Identity());
    // Parents always come before their children in the palette.
    for (size_t i = 0; i < m_bones.size(); ++i) {
        CMatrix local = LocalMatrix(static_cast<int>(i), pose[i]);
        int parent = m_bones[i].m_parent;
        globals[i] = parent >= 0 ? matrix::Multiply(local, globals[static_cast<size_t>(parent)]) : local;
    }
    return globals;
}

void CSkeleton::PlaceInModel(CPose* pose, int bone, const CMatrix& global) const {
    int parent = Bone(bone).m_parent;
    // The globals of the whole pose are recomputed only to read the parent's. The bone's own
    // children keep their local matrices, so they follow it.
    CMatrix parentGlobal = parent >= 0 ? GlobalMatrices(*pose)[static_cast<size_t>(parent)] : matrix::Identity();
    CMatrix inverse = matrix::Identity();
    matrix::Invert(parentGlobal, &inverse);
    CBonePose& target = (*pose)[static_cast<size_t>(bone)];
    target.m_hasLocal = true;
    // Since global = local × parentGlobal, it follows that local = global × inverse(parentGlobal).
    target.m_local = matrix::Multiply(global, inverse);
}

void StoreFileMatrix(const CMatrix& rowVector, float out[16]) {
    CMatrix fileOrder = matrix::Transpose(rowVector);
    std::memcpy(out, fileOrder.m_elements, sizeof fileOrder.m_elements);
}

void CSkeleton::AddBones(CModelData* model) const {
    std::vector<CBone*> bones;
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const CBoneSpec& desc = m_bones[i];
        auto* bone = new CBone();
        bone->m_name.Assign(Wide(desc.m_name));
        bone->m_id.Assign(Wide(desc.m_name));
        bone->m_type = BONE_TYPE_JOINT;
        // The rest pose has an identity rotation and no offset, so the joint matrix is the plain
        // translation from the parent's head to this bone's.
        StoreFileMatrix(LocalMatrix(static_cast<int>(i), CBonePose{}), bone->m_jointMatrix);
        StoreFileMatrix(matrix::Translation(-desc.m_head.x, -desc.m_head.y, -desc.m_head.z), bone->m_invBindMatrix);
        if (desc.m_parent >= 0) {
            // bones is indexed by palette index, so the parent must already have been pushed.
            CBone* parent = bones[static_cast<size_t>(desc.m_parent)];
            bone->m_parent = parent;
            parent->m_children->AppendPointer(bone);
        } else {
            model->m_boneRoots->AppendPointer(bone);
        }
        bones.push_back(bone);
        model->m_bones->AppendPointer(bone);
    }
}

void CSkeleton::AddClip(CModelData* model, const std::u16string& id, const std::vector<float>& keyTimes,
                        const std::function<CPose(float)>& pose) const {
    std::vector<std::u16string> ids;
    std::vector<std::vector<CMatrix>> poses;
    std::vector<CPose> sampled;
    // The pose function runs once per key time, not once per bone.
    for (float time : keyTimes) sampled.push_back(pose(time));
    // The loop starts at 1 because the root gets no track, so entries in ids and poses sit one
    // place below their palette indices.
    for (size_t bone = 1; bone < m_bones.size(); ++bone) {
        ids.push_back(Wide(m_bones[bone].m_name));
        std::vector<CMatrix> keys;
        for (const CPose& keyPose : sampled) keys.push_back(LocalMatrix(static_cast<int>(bone), keyPose[bone]));
        poses.push_back(std::move(keys));
    }
    AddClipTracks(model, id, keyTimes, ids, poses);
}

void AddClipTracks(CModelData* model, const std::u16string& id, const std::vector<float>& keyTimes,
                   const std::vector<std::u16string>& boneIds, const std::vector<std::vector<CMatrix>>& posesPerBone) {
    auto* clip = new CAnimation();
    clip->m_id.Assign(id);
    for (size_t bone = 0; bone < boneIds.size(); ++bone) {
        auto* track = new CAnimationTrack();
        track->m_target.Assign(boneIds[bone]);
        track->m_bone = model->FindBoneById(boneIds[bone]);
        for (size_t key = 0; key < keyTimes.size(); ++key) {
            track->m_keyTimes->Append(&keyTimes[key]);
            float stored[16];
            StoreFileMatrix(posesPerBone[bone][key], stored);
            track->m_poseMatrices->Append(stored);
        }
        clip->m_tracks->AppendPointer(track);
    }
    model->m_animations->AppendPointer(clip);
}

std::vector<float> KeyTimes(float last, float step) {
    std::vector<float> times;
    // Example: with last 1.0 and step 0.25, count is 4. Times 0 to 0.75 are kept, 1.0 fails the
    // test and is appended once, giving five keys. The epsilons stop a multiple of step that is
    // almost equal to last from becoming a second, nearly equal key.
    int count = static_cast<int>(std::floor(last / step + 1e-4f));
    for (int i = 0; i <= count; ++i) {
        float time = static_cast<float>(i) * step;
        if (time < last - 1e-4f) times.push_back(time);
    }
    times.push_back(last);
    return times;
}

}  // namespace assetgen

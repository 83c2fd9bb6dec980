// CSkeleton: the bone trees of the generated characters and the clips that
// pose them.
//
// A skeleton is a palette of bones, each with a parent (or none for the
// root) and a head: its joint position in model space in the bind pose. Bind
// orientations are the identity, so a bone's joint matrix is the translation
// from its parent's head to its own and its inverse bind matrix the
// translation back from its head to the origin. With the engine's skinning
// formula this makes every skinning matrix the identity in the bind pose.
//
// A pose gives each bone a rotation (about its head, in its parent's frame)
// and an offset added to its joint translation; the local matrix is
// rotation x translation (row vectors: rotate first). Clips sample a pose
// function at their key times and store one pose matrix per bone and key.
// Matrices in CModelData are held in the files' order, the transpose of the
// engine's row-vector matrices, so everything is transposed on the way in.
//
// Palette entry 0 is the root and never skins (the engine's rule); the root
// has no track, so it stays where the model's placement puts it.
#pragma once

#include "mesh_builder.h"

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct CBoneSpec {
    std::string m_name;
    int m_parent;  // palette index, -1 for the root
    CVec3 m_head;  // model space, bind pose
};

struct CBonePose {
    CMatrix m_rotation = matrix::Identity();
    CVec3 m_offset = {0, 0, 0};
    // When set, m_local is the whole local matrix (for bones placed in model space).
    bool m_hasLocal = false;
    CMatrix m_local = matrix::Identity();
};

using CPose = std::vector<CBonePose>;

// Rotation from Euler angles in degrees: about x, then y, then z.
CMatrix EulerDegrees(float x, float y, float z);
// The rotation that turns direction `fromMain` into `toMain` and, as far as
// it can while doing so, `fromSide` into `toSide`.
CMatrix AimRotation(CVec3 fromMain, CVec3 fromSide, CVec3 toMain, CVec3 toSide);
// The smallest rotation that turns direction `from` into `to`.
CMatrix RotationBetween(CVec3 from, CVec3 to);
// Element-wise blend of two rotations, re-orthonormalised.
CMatrix BlendRotation(const CMatrix& a, const CMatrix& b, float t);

// Smooth 0..1 ramps and a loop phase helper for pose functions.
float SmoothStep(float edge0, float edge1, float x);
float Wave(float phase);  // sin(2 pi phase)

class CSkeleton {
public:
    explicit CSkeleton(std::vector<CBoneSpec> bones) : m_bones(std::move(bones)) {}

    int BoneCount() const { return static_cast<int>(m_bones.size()); }
    int Find(const std::string& name) const;  // -1 when absent
    const CBoneSpec& Bone(int index) const { return m_bones[static_cast<size_t>(index)]; }
    CPose RestPose() const { return CPose(m_bones.size()); }

    CMatrix LocalMatrix(int bone, const CBonePose& pose) const;
    // Model-space matrix of every bone for a pose (local x parent's global).
    std::vector<CMatrix> GlobalMatrices(const CPose& pose) const;
    // Sets `bone`'s pose so that its model-space matrix becomes `global` with
    // the rest of `pose` as it is.
    void PlaceInModel(CPose* pose, int bone, const CMatrix& global) const;

    // Fills the palette (BONE_ARRAY order), the bone tree and its matrices.
    void AddBones(CModelData* model) const;
    // A clip with one track per non-root bone; pose matrices from `pose` at each key time.
    void AddClip(CModelData* model, const std::u16string& id, const std::vector<float>& keyTimes,
                 const std::function<CPose(float)>& pose) const;

private:
    std::vector<CBoneSpec> m_bones;
};

// Key times 0, step, 2 step, ... up to and including `last` (the last key is exactly `last`).
std::vector<float> KeyTimes(float last, float step);

// Stores an engine (row-vector) matrix in the files' order.
void StoreFileMatrix(const CMatrix& rowVector, float out[16]);

// Appends a clip whose tracks are given directly (one pose matrix per key and bone).
void AddClipTracks(CModelData* model, const std::u16string& id, const std::vector<float>& keyTimes,
                   const std::vector<std::u16string>& boneIds, const std::vector<std::vector<CMatrix>>& posesPerBone);

std::u16string Wide(const std::string& text);

}  // namespace assetgen

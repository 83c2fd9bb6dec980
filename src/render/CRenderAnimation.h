// CRenderAnimation / CRenderAnimationTrack: a render model's playable copy of
// one clip of its CModelData.
//
// Same fields as the model's CAnimation / CAnimationTrack, with two changes
// that make them ready to sample: m_bone points to the render model's palette
// bone (a CRenderBone, not the model's CBone), and the pose matrices are
// already transposed into row-vector form. CRenderModel::CopyAnimations makes
// them; the model that built them owns them.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"
#include "render/CRenderBone.h"
#include "core/Matrix.h"

struct CRenderAnimationTrack {
    CText m_target;          // m_id of the animated bone
    CRenderBone* m_bone;     // the palette bone with that id, or null: animates nothing
    CArray* m_keyTimes;      // float, in file order
    CArray* m_poseMatrices;  // CMatrix, one per key, row-vector form

    CRenderAnimationTrack()
        : m_target{}, m_bone(nullptr), m_keyTimes(CArray::Create(sizeof(float))), m_poseMatrices(CArray::Create(sizeof(CMatrix))) {}
    ~CRenderAnimationTrack() {
        m_keyTimes->Destroy();
        m_poseMatrices->Destroy();
    }
    CRenderAnimationTrack(const CRenderAnimationTrack&) = delete;
    CRenderAnimationTrack& operator=(const CRenderAnimationTrack&) = delete;
};

struct CRenderAnimation {
    CText m_id;
    CArray* m_tracks;  // CRenderAnimationTrack*, owned

    CRenderAnimation() : m_id{}, m_tracks(CArray::Create(sizeof(CRenderAnimationTrack*))) {}
    ~CRenderAnimation() { DestroyOwningArray<CRenderAnimationTrack>(m_tracks); }
    CRenderAnimation(const CRenderAnimation&) = delete;
    CRenderAnimation& operator=(const CRenderAnimation&) = delete;
};

// CRenderBone: one bone of a render model's skeleton, in row-vector form.
//
// CRenderModel::Build makes one per entry of the model's bone palette and
// one more for every bone of the tree that the palette does not list; the
// palette (CRenderModel::m_bones) and the tree (m_boneRoots, m_children)
// refer to the same objects, and the building model owns each exactly once.
// Posing (CRenderModel::UpdatePose) writes m_localMatrix and m_finalMatrix
// and runs the cross-fade fields; m_finalMatrix is the skinning matrix that
// reaches the shaders for palette bones.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"
#include "core/Matrix.h"

#include <cstdint>

struct CRenderBone {
    CText m_id;
    CText m_name;
    CMatrix m_jointMatrix;      // the CBone's joint matrix, transposed
    CMatrix m_invBindMatrix;    // the CBone's inverse bind matrix, transposed
    CMatrix m_localMatrix;      // current local transform (posing)
    CMatrix m_blendFromMatrix;  // local transform when the current cross-fade began
    CMatrix m_finalMatrix;      // skinning matrix (posing)
    CArray* m_children;         // CRenderBone*, not owned
    CRenderBone* m_parent;
    uint8_t m_blending;         // 1 while a cross-fade runs
    int32_t m_blendLength;      // fade length in pose updates
    int32_t m_blendCounter;     // pose updates since the fade began
    // inverse(m_invBindMatrix x m_jointMatrix), the bind pose that skinning
    // undoes, worked out once by PrepareBindPose since both matrices are fixed
    // after building; m_bindPoseInvertible 0 when that product is singular.
    CMatrix m_bindPoseInverse;
    uint8_t m_bindPoseInvertible;

    CRenderBone()
        : m_id{},
          m_name{},
          m_jointMatrix(matrix::Identity()),
          m_invBindMatrix(matrix::Identity()),
          m_localMatrix(matrix::Identity()),
          m_blendFromMatrix(matrix::Identity()),
          m_finalMatrix(matrix::Identity()),
          m_children(CArray::Create(sizeof(CRenderBone*))),
          m_parent(nullptr),
          m_blending(0),
          m_blendLength(0),
          m_blendCounter(0),
          m_bindPoseInverse(matrix::Identity()),
          m_bindPoseInvertible(1) {}
    ~CRenderBone() { m_children->Destroy(); }
    CRenderBone(const CRenderBone&) = delete;
    CRenderBone& operator=(const CRenderBone&) = delete;

    // Call after setting m_jointMatrix or m_invBindMatrix.
    void PrepareBindPose() {
        m_bindPoseInvertible = matrix::Invert(matrix::Multiply(m_invBindMatrix, m_jointMatrix), &m_bindPoseInverse) ? 1 : 0;
    }
};

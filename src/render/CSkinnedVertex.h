// CSkinnedVertex: the 112-byte vertex of every model mesh, as the skinned
// pipelines read it (input slot 0, elements packed in this order).
//
// The bone index of each (bone index, weight) pair is a position in the
// model's palette (CRenderModel::m_bones), carried as a float; the shaders use
// it truncated, and only index >= 1 with weight > 1e-7 skins (the collider
// update follows the same rule). A vertex with no such pair stays unskinned.
//
// Plain record: value-initialise it to get all zeros.
#pragma once

#include "assets/CModelData.h"

#include <cstddef>

struct CSkinnedVertex {
    float m_position[3];
    float m_normal[3];
    float m_color[4];
    float m_texcoord[2];
    CBoneWeight m_boneWeights[BONE_PAIRS_PER_ROW];
};

static_assert(sizeof(CBoneWeight) == 8, "a bone pair is two floats");
static_assert(sizeof(CSkinnedVertex) == 112, "the skinned vertex format is 112 bytes");
static_assert(offsetof(CSkinnedVertex, m_position) == 0);
static_assert(offsetof(CSkinnedVertex, m_normal) == 12);
static_assert(offsetof(CSkinnedVertex, m_color) == 24);
static_assert(offsetof(CSkinnedVertex, m_texcoord) == 40);
static_assert(offsetof(CSkinnedVertex, m_boneWeights) == 48);

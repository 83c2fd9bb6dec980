/*
 * Builds a render model from CModelData and makes shared instances that borrow another model's
 * built collections. Build creates one render mesh per non-null geometry under a single vertex
 * budget for the whole model, then copies the skeleton and then the animations. A shared instance
 * copies the source's placement and playback state and points at the source's meshes, bones and
 * animations; m_shared tells the destructor not to free them.
 */
#include "render/CRenderModel.h"

#include "assets/CModelData.h"
#include "render/MeshBuilder.h"
#include "core/CArray.h"

#include <cassert>

namespace {

void SetVector(float vector[4], float x, float y, float z, float w) {
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

}  // namespace

CRenderModel::CRenderModel()
    : m_name{},
      m_shared(0),
      m_animationIndex(0),
      m_animate(1),
      m_loop(1),
      m_finished(0),
      m_speed(1.0f),
      m_modelFactor(1.0f),
      m_world(matrix::Identity()),
      m_rotation(matrix::Identity()),
      m_scale{},
      m_angles{},
      m_position{},
      m_objectParam{},
      m_frameCounter(0),
      m_meshes(CreatePointerArray()),
      m_boneRoots(CreatePointerArray()),
      m_bones(CreatePointerArray()),
      m_animations(CreatePointerArray()) {
    // Scale starts at one, and angles and position at zero, each with w set to 1.
    SetVector(m_scale, 1.0f, 1.0f, 1.0f, 1.0f);
    SetVector(m_angles, 0.0f, 0.0f, 0.0f, 1.0f);
    SetVector(m_position, 0.0f, 0.0f, 0.0f, 1.0f);
}

CRenderModel::~CRenderModel() {
    // A shared instance only borrows the collections; its source frees them.
    if (m_shared != 0) return;
    DestroyOwningArray<CRenderMesh>(m_meshes);
    DestroyOwningArray<CRenderAnimation>(m_animations);
    // Bones are deleted through m_ownedBones, each once, because the roots and palette arrays only
    // hold pointers to them.
    for (CRenderBone* bone : m_ownedBones) delete bone;
    m_boneRoots->Destroy();
    m_bones->Destroy();
}

bool CRenderModel::Build(const CModelData* model) {
    if (model == nullptr) return false;
    assert(m_shared == 0 && m_meshes->m_count == 0 && m_bones->m_count == 0 && "Build runs once, on a fresh model");
    m_animate = 1;
    m_name.Assign(model->m_modelId.View());
    int64_t vertexBudget = ModelVertexBudget(*model);
    for (int64_t i = 0; i < model->m_geometries->m_count; ++i) {
        const CGeometry* geometry = model->m_geometries->PointerAt<CGeometry>(i);
        if (geometry != nullptr) m_meshes->AppendPointer(BuildRenderMesh(*model, *geometry, vertexBudget));
    }
    // The skeleton comes before the animations, because the tracks link to the palette bones that
    // CopySkeleton creates.
    CopySkeleton(*model);
    CopyAnimations(model);
    return true;
}

void CRenderModel::BuildSharedInstance(const CRenderModel& source) {
    assert(m_shared == 0 && m_meshes->m_count == 0 && m_bones->m_count == 0 && m_ownedBones.empty() &&
           "only a fresh model becomes a shared instance");
    // The fresh model's own empty collections are destroyed first, since the pointers assigned
    // below replace them and they would otherwise leak.
    for (CArray* collection : {m_meshes, m_boneRoots, m_bones, m_animations}) collection->Destroy();

    m_name = source.m_name;
    m_shared = 1;
    m_animationIndex = source.m_animationIndex;
    m_animate = source.m_animate;
    m_loop = source.m_loop;
    m_finished = source.m_finished;
    m_speed = source.m_speed;
    m_modelFactor = source.m_modelFactor;
    m_world = source.m_world;
    m_rotation = source.m_rotation;
    for (int i = 0; i < 4; ++i) {
        m_scale[i] = source.m_scale[i];
        m_angles[i] = source.m_angles[i];
        m_position[i] = source.m_position[i];
        m_objectParam[i] = source.m_objectParam[i];
    }
    m_frameCounter = source.m_frameCounter;
    m_meshes = source.m_meshes;
    m_boneRoots = source.m_boneRoots;
    m_bones = source.m_bones;
    m_animations = source.m_animations;
    m_treeOrder = source.m_treeOrder;
}

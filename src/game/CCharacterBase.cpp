/*
 * Implements the scene-object base: it builds the empty model lists, tears down every model
 * triple, and provides the operations that find clips by name and move, turn or place all render
 * models together. The model lists are CLists read with 1-based ItemAt, while the animation-name
 * table is a 0-based CArray; RenderModelAt converts a 0-based model position into the list's
 * 1-based index. Clip look-ups scan the models in load order and stop at the first name match, so
 * a clip name present in two models resolves to the earlier one.
 */
#include "game/CCharacterBase.h"

#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "render/CRenderModel.h"

#include <cstring>

CCharacterBase::CCharacterBase() {
    // Records start zero-filled (contact fields included), then get their values.
    m_name.Clear();
    m_currentAnimation.Clear();
    m_isInstance = 0;
    m_heading = 0.0f;
    std::memset(m_move, 0, sizeof m_move);
    m_speed = 0.0f;
    m_isActive = 1;
    m_isVisible = 1;
    std::memset(m_silhouette, 0, sizeof m_silhouette);
    m_currentModel = nullptr;
    m_currentRenderModel = nullptr;
    m_currentColliders = nullptr;
    // The object creates these lists and arrays here and owns them; the destructor frees them
    // together with the models they hold.
    m_models = new CList();
    m_renderModels = new CList();
    m_colliderSets = new CList();
    // There is one uint64_t key per model, and the name table holds one pointer to a CArray per
    // model.
    m_modelKeys = CArray::Create(sizeof(uint64_t));
    m_animationNames = CArray::Create(sizeof(void*));
    m_onFloor = m_onWall = 0;
    m_floorDepth = m_wallDepth = 0.0f;
    std::memset(m_floorPoint, 0, sizeof m_floorPoint);
    std::memset(m_wallPoint, 0, sizeof m_wallPoint);
    std::memset(m_floorNormal, 0, sizeof m_floorNormal);
    std::memset(m_wallNormal, 0, sizeof m_wallNormal);
    m_wallObject = m_floorObject = nullptr;
}

CCharacterBase::~CCharacterBase() {
    // Collider sets first: an instance set refers to its render model as owner.
    for (int32_t p = 1; p <= m_colliderSets->m_count; ++p) delete m_colliderSets->ItemAt<CColliderSet>(p);
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p) delete m_renderModels->ItemAt<CRenderModel>(p);
    for (int32_t p = 1; p <= m_models->m_count; ++p) delete m_models->ItemAt<CModelData>(p);
    m_colliderSets->Clear();
    m_renderModels->Clear();
    m_models->Clear();
    delete m_colliderSets;
    delete m_renderModels;
    delete m_models;
    m_modelKeys->Destroy();
    // Each model's name array is destroyed before the outer table, which holds only the pointers
    // to those arrays.
    for (int64_t k = 0; k < m_animationNames->m_count; ++k) DestroyArray(m_animationNames->PointerAt<CArray>(k));
    m_animationNames->Destroy();
}

CRenderModel* CCharacterBase::RenderModelAt(int64_t k) const {
    // k is 0-based, matching its position in m_animationNames, while the CList is 1-based, so k =
    // 0 reads item 1. An out-of-range k gives null instead of reaching into the list.
    if (k < 0 || k >= m_renderModels->m_count) return nullptr;
    return m_renderModels->ItemAt<CRenderModel>(static_cast<int32_t>(k + 1));
}

bool CCharacterBase::FindAnimation(std::u16string_view name, int64_t& model, int32_t& clip) const {
    for (int64_t k = 0; k < m_animationNames->m_count; ++k) {
        const CArray* names = m_animationNames->PointerAt<CArray>(k);
        if (names == nullptr) continue;
        for (int64_t j = 0; j < names->m_count; ++j) {
            const char16_t* entry = names->PointerAt<const char16_t>(j);
            // This compares the view with the NUL-terminated entry character by character, and
            // null entries are skipped. An empty name matches only an empty entry.
            if (entry != nullptr && name == entry) {
                model = k;
                clip = static_cast<int32_t>(j);
                return true;
            }
        }
    }
    return false;
}

bool CCharacterBase::SwitchAnimation(std::u16string_view name, int32_t blendUpdates, float speed, uint8_t loop,
                                     uint8_t restart) {
    int64_t model = 0;
    int32_t clip = 0;
    // Nothing changes, not even m_currentAnimation, unless both the clip and its render model
    // exist.
    if (!FindAnimation(name, model, clip)) return false;
    CRenderModel* renderModel = RenderModelAt(model);
    if (renderModel == nullptr) return false;
    // Only the render model holding the clip is switched; the other models keep their clips.
    m_currentAnimation.Assign(name);
    renderModel->SetAnimation(clip, blendUpdates, speed, loop, restart);
    return true;
}

bool CCharacterBase::IsAnimationFinished(std::u16string_view name) const {
    int64_t model = 0;
    int32_t clip = 0;
    // An unknown name counts as finished, so a wait for it ends at once.
    if (!FindAnimation(name, model, clip)) return true;
    const CRenderModel* renderModel = RenderModelAt(model);
    // Only m_finished == 1 counts as done; any other value reads as still playing.
    return renderModel == nullptr || renderModel->m_finished == 1;
}

bool CCharacterBase::RewindAnimation() {
    // The current render model only guards the call; the reset reaches every render model, whether
    // current or not.
    if (m_currentRenderModel == nullptr) return false;
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p) m_renderModels->ItemAt<CRenderModel>(p)->m_frameCounter = 0;
    return true;
}

bool CCharacterBase::RotateBy(float dx, float dy, float dz) {
    if (m_currentRenderModel == nullptr) return false;
    // As in MoveBy, every render model turns by the same amount, so models that were aligned stay
    // aligned.
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p) {
        CRenderModel* model = m_renderModels->ItemAt<CRenderModel>(p);
        model->m_angles[0] += dx;
        model->m_angles[1] += dy;
        model->m_angles[2] += dz;
    }
    return true;
}

bool CCharacterBase::MoveBy(float dx, float dy, float dz) {
    if (m_currentRenderModel == nullptr) return false;
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p) {
        CRenderModel* model = m_renderModels->ItemAt<CRenderModel>(p);
        model->m_position[0] += dx;
        model->m_position[1] += dy;
        model->m_position[2] += dz;
    }
    return true;
}

namespace {
// Position and Angles fall back to these zeros, so they never return null.
constexpr float NO_PLACEMENT[4] = {0, 0, 0, 0};
}

const float* CCharacterBase::Position() const {
    // This returns a pointer into the render model rather than a copy, so it reflects later moves.
    return m_currentRenderModel != nullptr ? m_currentRenderModel->m_position : NO_PLACEMENT;
}

const float* CCharacterBase::Angles() const {
    return m_currentRenderModel != nullptr ? m_currentRenderModel->m_angles : NO_PLACEMENT;
}

void CCharacterBase::PlaceAt(float x, float y, float z) {
    // Unlike MoveBy, placement needs no current model; with no render models it does nothing. The
    // w component keeps its value.
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p) {
        CRenderModel* model = m_renderModels->ItemAt<CRenderModel>(p);
        model->m_position[0] = x;
        model->m_position[1] = y;
        model->m_position[2] = z;
    }
}

void CCharacterBase::PlaceAt(const float position[4]) {
    // All four floats, w included, are copied into each render model.
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p)
        std::memcpy(m_renderModels->ItemAt<CRenderModel>(p)->m_position, position, 4 * sizeof(float));
}

void CCharacterBase::SetAngles(float x, float y, float z) {
    // These are absolute angles, and w is left untouched; every render model ends with the same
    // rotation whatever it held before.
    for (int32_t p = 1; p <= m_renderModels->m_count; ++p) {
        CRenderModel* model = m_renderModels->ItemAt<CRenderModel>(p);
        model->m_angles[0] = x;
        model->m_angles[1] = y;
        model->m_angles[2] = z;
    }
}

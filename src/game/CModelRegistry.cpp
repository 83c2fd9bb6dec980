/*
 * Keeps the scene's objects in two 1-based lists, characters and scenery, and routes every
 * name-based operation through them. FindObject and ApplyToRenderModels stop at the first match,
 * characters first. Clip loading and preparation go through ForEachNamed instead, so they reach
 * every object of that name in both lists. LoadObjectModel records each successful load in
 * m_sources, and LoadAnimation later appends clip records to the matching source, so the source
 * list mirrors what each model holds. The destructor deletes every listed object, scenery first
 * and each list from its end.
 */
#include "game/CModelRegistry.h"

#include "assets/AnimationFileReader.h"
#include "assets/CModelData.h"
#include "game/CCharacterBase.h"
#include "game/GameContent.h"
#include "game/ModelLoading.h"
#include "render/CRenderModel.h"

#include <memory>

namespace {

// Every object of the list with this name, in list order.
template <class TVisit> void ForEachNamed(const CList& list, std::u16string_view name, TVisit&& visit) {
    // CList positions run from 1 to m_count; null entries are skipped rather than ending the walk,
    // and every match is visited, not only the first.
    for (int32_t p = 1; p <= list.m_count; ++p) {
        CCharacterBase* object = list.ItemAt<CCharacterBase>(p);
        if (object != nullptr && object->m_name.Equals(name)) visit(*object);
    }
}

}  // namespace

CModelRegistry::CModelRegistry(CRenderer* renderer)
    : m_renderer(renderer), m_characters(new CList()), m_scenery(new CList()) {}

CModelRegistry::~CModelRegistry() {
    // Fence instances share the source fence's model: free them before it.
    for (CList* list : {m_scenery, m_characters}) {
        // Scenery goes first and each list is walked backwards, so fence instances appended by
        // AddFenceInstance after the source fence are deleted before it.
        for (int32_t p = list->m_count; p >= 1; --p) delete list->ItemAt<CCharacterBase>(p);
        list->Clear();
        delete list;
    }
}

CCharacterBase* CModelRegistry::FindObject(std::u16string_view name) const {
    for (const CList* list : {m_characters, m_scenery})
        for (int32_t p = 1; p <= list->m_count; ++p) {
            CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
            if (object != nullptr && object->m_name.Equals(name)) return object;
        }
    return nullptr;
}

bool CModelRegistry::LoadObjectModel(CCharacterBase* object, std::u16string_view path, std::u16string_view name,
                                     uint64_t key) {
    // A modder's glTF export under the model's name takes its place.
    const std::u16string file = PreferredModelFile(path);
    // The source is recorded only when the load succeeds; a failed load leaves m_sources
    // unchanged.
    if (!LoadModel(object, m_renderer, file, name, key)) return false;
    m_sources.push_back(CModelSource{object, key, file, {}});
    return true;
}

bool CModelRegistry::LoadAnimation(std::u16string_view path, const char16_t* animationName,
                                   std::u16string_view objectName, uint64_t key) {
    auto load = [&](CCharacterBase& object) {
        // The three per-model arrays index the same model differently: keys and name lists by
        // 0-based k, models by 1-based k + 1, so model k + 1 pairs with keys entry k.
        for (int64_t k = 0; k < object.m_modelKeys->m_count; ++k) {
            if (*object.m_modelKeys->GetAs<uint64_t>(k) != key) continue;
            CModelData* model = object.m_models->ItemAt<CModelData>(static_cast<int32_t>(k + 1));
            CArray* names = object.m_animationNames->PointerAt<CArray>(k);
            if (model == nullptr || names == nullptr) continue;
            // A clip that fails to read adds no name, which keeps each name list the same length
            // as its model's clips.
            if (!assets::ReadAnimationFile(model, path)) continue;
            names->AppendPointer(animationName);
            for (CModelSource& source : m_sources)
                if (source.m_object == &object && source.m_key == key)
                    source.m_clips.push_back(CClipSource{std::u16string(path), animationName});
        }
    };
    ForEachNamed(*m_characters, objectName, load);
    ForEachNamed(*m_scenery, objectName, load);
    return true;
}

bool CModelRegistry::PrepareAnimations(std::u16string_view objectName) {
    auto prepare = [](CCharacterBase& object) {
        for (int32_t p = 1; p <= object.m_renderModels->m_count; ++p) {
            CRenderModel* renderModel = object.m_renderModels->ItemAt<CRenderModel>(p);
            const CModelData* model = object.m_models->ItemAt<CModelData>(p);
            if (renderModel != nullptr && model != nullptr) renderModel->CopyAnimations(model);
        }
    };
    ForEachNamed(*m_characters, objectName, prepare);
    ForEachNamed(*m_scenery, objectName, prepare);
    return true;
}

template <class TApply> bool CModelRegistry::ApplyToRenderModels(std::u16string_view name, TApply&& apply) {
    CCharacterBase* object = FindObject(name);
    if (object == nullptr) return false;
    // An object without a current render model counts as found: the result is true and nothing is
    // written.
    if (object->m_currentRenderModel == nullptr) return true;
    for (int32_t p = 1; p <= object->m_renderModels->m_count; ++p) apply(*object->m_renderModels->ItemAt<CRenderModel>(p));
    return true;
}

bool CModelRegistry::SetScale(std::u16string_view name, float x, float y, float z, float w) {
    return ApplyToRenderModels(name, [&](CRenderModel& model) {
        model.m_scale[0] = x;
        model.m_scale[1] = y;
        model.m_scale[2] = z;
        model.m_scale[3] = w;
    });
}

bool CModelRegistry::SetRotation(std::u16string_view name, float x, float y, float z) {
    return ApplyToRenderModels(name, [&](CRenderModel& model) {
        model.m_angles[0] = x;
        model.m_angles[1] = y;
        model.m_angles[2] = z;
    });
}

bool CModelRegistry::SetPosition(std::u16string_view name, float x, float y, float z) {
    return ApplyToRenderModels(name, [&](CRenderModel& model) {
        model.m_position[0] = x;
        model.m_position[1] = y;
        model.m_position[2] = z;
    });
}

bool CModelRegistry::AddFenceInstance(std::u16string_view name) {
    CCharacterBase* fence = FindObject(content::FENCE);
    if (fence == nullptr) return false;
    // The unique_ptr frees the new object if cloning fails; ownership passes to the scenery list
    // only after success.
    auto instance = std::make_unique<CCharacterBase>();
    if (!CloneInstance(instance.get(), m_renderer, fence->m_currentRenderModel, fence->m_currentColliders, name)) return false;
    m_scenery->PushBack(instance.release());
    return true;
}

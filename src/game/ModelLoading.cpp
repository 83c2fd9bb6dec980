/*
 * Turns a model file into a triple of model data, render model and collider set, appended with a
 * key to a scene object's parallel lists. LoadModel reads the file by extension, builds the render
 * model and colliders, and makes the new triple current. SelectModel later repoints the three
 * current pointers by key. CloneInstance appends a triple without model data that shares another
 * object's render data. The model, render-model, collider and key lists grow together, while the
 * animation-name list grows only for loaded models.
 */
#include "game/ModelLoading.h"

#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "assets/ColliderFileReader.h"
#include "assets/ModelFileReader.h"
#include "collada/ColladaImport.h"
#include "game/CCharacterBase.h"
#include "gltf/GltfImport.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"
#include "render/CRenderModel.h"

#include <cstdio>

#include <memory>
#include <string>

namespace {

// The model data of the file, or null for an extension no reader takes.
std::unique_ptr<CModelData> ReadModelOfType(std::u16string_view fileName, std::u16string_view extension) {
    if (extension == u".mdl") {
        auto model = std::make_unique<CModelData>();
        assets::ReadModelFile(model.get(), fileName);  // an unreadable file leaves the model empty
        return model;
    }
    if (extension == u".dae") {
        auto model = std::make_unique<CModelData>();
        // An import that stops keeps what it appended: the game goes on with that model.
        collada::ImportCollada(model.get(), fileName);
        return model;
    }
    // The last four characters of a name ending in ".gltf" are "gltf", without the dot.
    if (extension == u".glb" || extension == u"gltf") {
        auto model = std::make_unique<CModelData>();
        // As for COLLADA, an import that stops keeps what it appended; the
        // modder hears why (the preview and the converter say more).
        gltf::CGltfReport report;
        // A failed glTF import is reported on stderr, and the partial model is still returned.
        if (!gltf::ImportGltf(model.get(), fileName, &report))
            std::fprintf(stderr, "quellaret: %s: %s\n", platform::encoding::Utf16ToUtf8(fileName).c_str(), report.m_problem.c_str());
        return model;
    }
    return nullptr;
}

void AppendTriple(CCharacterBase& object, CModelData* model, CRenderModel* renderModel, CColliderSet* colliders,
                  uint64_t key, bool withNameList) {
    object.m_models->PushBack(model);
    object.m_renderModels->PushBack(renderModel);
    object.m_colliderSets->PushBack(colliders);
    object.m_modelKeys->AppendValue(key);
    if (withNameList) object.m_animationNames->AppendPointer(CArray::Create(sizeof(void*)));
}

}  // namespace

std::u16string PreferredModelFile(std::u16string_view path) {
    // Only .mdl paths look for a replacement. ".glb" is tried before ".gltf", and the first one
    // that opens is used.
    if (!path.ends_with(u".mdl")) return std::u16string(path);
    const std::u16string_view stem = path.substr(0, path.size() - 4);
    for (std::u16string_view extension : {std::u16string_view(u".glb"), std::u16string_view(u".gltf")}) {
        std::u16string candidate = std::u16string(stem) + std::u16string(extension);
        if (platform::fs::CFile file = platform::fs::OpenForRead(candidate)) {
            std::fprintf(stderr, "quellaret: %s is loaded in place of %s\n", platform::encoding::Utf16ToUtf8(candidate).c_str(),
                         platform::encoding::Utf16ToUtf8(path).c_str());
            return candidate;
        }
    }
    return std::u16string(path);
}

bool LoadModel(CCharacterBase* object, CRenderer* renderer, std::u16string_view path, std::u16string_view name,
               uint64_t key) {
    // A path of four characters or fewer cannot hold a name as well as a four-character extension.
    if (object == nullptr || path.size() <= 4) return false;
    size_t separator = path.find_last_of(u"/\\");
    std::u16string_view folder = separator == std::u16string_view::npos ? std::u16string_view() : path.substr(0, separator + 1);
    std::u16string_view fileName = separator == std::u16string_view::npos ? path : path.substr(separator + 1);

    // Restores the previous directory when it goes out of scope, including on the early return
    // below.
    platform::fs::CCurrentDirRestorer restoreDirectory;
    if (!folder.empty()) platform::fs::SetCurrentDir(folder);
    // The bare file name is passed because the folder has just become current.
    std::unique_ptr<CModelData> model = ReadModelOfType(fileName, path.substr(path.size() - 4));
    if (!model) return false;

    object->m_isInstance = 0;
    auto renderModel = std::make_unique<CRenderModel>();
    renderModel->Build(model.get());
    auto colliders = std::make_unique<CColliderSet>();
    assets::ReadColliderFile(colliders.get(), model->m_colliderFilePath.View());  // a missing file: no colliders
    colliders->m_owner = renderModel.get();
    colliders->BuildRecords();
    // The GPU side, while the model's folder is current so that texture names resolve.
    if (renderer != nullptr) renderModel->BuildGpu(*renderer, model.get());

    object->m_name.Assign(name);
    object->m_currentModel = model.get();
    object->m_currentRenderModel = renderModel.get();
    object->m_currentColliders = colliders.get();
    // The current pointers are taken before release, and ownership then passes to the object's
    // lists.
    AppendTriple(*object, model.release(), renderModel.release(), colliders.release(), key, true);
    return true;
}

bool SelectModel(CCharacterBase* object, uint64_t key) {
    for (int64_t k = 0; k < object->m_modelKeys->m_count; ++k) {
        if (*object->m_modelKeys->GetAs<uint64_t>(k) != key) continue;
        // Keys are read 0-based but list items are 1-based, so the key at index 0 belongs to item
        // 1. When keys repeat, the first match wins.
        int32_t position = static_cast<int32_t>(k + 1);
        object->m_currentModel = object->m_models->ItemAt<CModelData>(position);
        object->m_currentRenderModel = object->m_renderModels->ItemAt<CRenderModel>(position);
        object->m_currentColliders = object->m_colliderSets->ItemAt<CColliderSet>(position);
        if (object->m_currentRenderModel != nullptr) object->m_currentRenderModel->UpdatePose();
        return true;
    }
    return false;
}

bool CloneInstance(CCharacterBase* object, CRenderer* renderer, const CRenderModel* source,
                   const CColliderSet* sourceColliders, std::u16string_view name) {
    if (object == nullptr || source == nullptr) return false;
    object->m_isInstance = 1;
    object->m_name.Assign(name);
    auto renderModel = std::make_unique<CRenderModel>();
    renderModel->BuildSharedInstance(*source);
    auto colliders = std::make_unique<CColliderSet>();
    if (sourceColliders != nullptr)
        colliders->MakeInstanceOf(*sourceColliders, renderModel.get());
    else
        colliders->m_owner = renderModel.get();
    if (renderer != nullptr) renderModel->BuildInstanceGpu(*renderer);

    // An instance has no model data of its own, so its current model stays null and its triple is
    // tagged with key 0.
    object->m_currentModel = nullptr;
    object->m_currentRenderModel = renderModel.get();
    object->m_currentColliders = colliders.get();
    AppendTriple(*object, nullptr, renderModel.release(), colliders.release(), 0, false);
    return true;
}

#include "game/ModelReload.h"

#include "assets/AnimationFileReader.h"
#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ModelLoading.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"
#include "platform/gdi/image.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"

#include <fstream>
#include <memory>
#include <string_view>

namespace {

std::string Utf8(std::u16string_view text) { return platform::encoding::Utf16ToUtf8(text); }

// The folder part of a path, with its separator; empty for a bare file name.
std::u16string FolderOf(std::u16string_view path) {
    size_t separator = path.find_last_of(u"/\\");
    return separator == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, separator + 1));
}

// The first space-separated token of a line.
std::string_view FirstToken(std::string_view line) {
    size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    size_t end = line.find_first_of(" \t\r", begin);
    return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// The readers take a file cut off inside a block as if the block were not
// there, which would quietly load half a model. So every X_BEGIN line must
// meet an X_END line before the file ends.
bool CheckDataFile(const std::u16string& path, std::string* problem) {
    std::ifstream file(platform::fs::NativePath(path), std::ios::binary);
    if (!file || !platform::fs::OpenForRead(path)) {
        *problem = Utf8(path) + ": cannot be opened (missing, a folder, or not readable)";
        return false;
    }
    std::vector<std::string> open;  // the blocks open, innermost last
    for (std::string line; std::getline(file, line);) {
        std::string_view token = FirstToken(line);
        if (token.ends_with("_BEGIN")) open.emplace_back(token.substr(0, token.size() - 6));
        else if (token.ends_with("_END") && !open.empty()) open.pop_back();
    }
    if (open.empty()) return true;
    *problem = Utf8(path) + ": the file ends inside a " + open.back() + " block (cut off while it was written?)";
    return false;
}

CModelData* ModelOf(const CModelSource& source, int64_t* position) {
    CCharacterBase& object = *source.m_object;
    for (int64_t k = 0; k < object.m_modelKeys->m_count; ++k)
        if (*object.m_modelKeys->GetAs<uint64_t>(k) == source.m_key) {
            *position = k;
            return object.m_models->ItemAt<CModelData>(static_cast<int32_t>(k + 1));
        }
    return nullptr;
}

// Every image the model names decodes.
bool CheckTextures(const CModelData& model, const std::u16string& folder, std::string* problem) {
    for (int64_t t = 0; t < model.m_textures->m_count; ++t) {
        const CTexture* texture = model.m_textures->PointerAt<CTexture>(t);
        if (!texture || texture->m_fileName.View().empty()) continue;
        std::u16string path = folder + std::u16string(texture->m_fileName.View());
        // An image the model file holds (a .glb) is checked from its bytes.
        const bool decodes = texture->m_imageBytes.empty()
                                 ? platform::image::LoadImageFile(path).Width() != 0
                                 : platform::image::DecodeImage(texture->m_imageBytes.data(), texture->m_imageBytes.size()).Width() != 0;
        if (!decodes) {
            *problem = Utf8(path) + ": the texture cannot be read as an image";
            return false;
        }
    }
    return true;
}

// Loads the source's files into a scratch object, checking each; null with a
// reason when something does not load.
std::unique_ptr<CCharacterBase> LoadScratch(CModelRegistry& registry, const CModelSource& source, std::string* problem) {
    const std::u16string& path = source.m_modelPath;
    std::u16string folder = FolderOf(path);
    if (path.ends_with(u".mdl") && !CheckDataFile(path, problem)) return nullptr;
    if (!platform::fs::OpenForRead(path)) {
        *problem = Utf8(path) + ": cannot be opened (missing, a folder, or not readable)";
        return nullptr;
    }
    auto scratch = std::make_unique<CCharacterBase>();
    if (!LoadModel(scratch.get(), registry.m_renderer, path, source.m_object->m_name.View(), source.m_key)) {
        *problem = Utf8(path) + ": not a .mdl, .dae, .glb or .gltf file";
        return nullptr;
    }
    CModelData& model = *scratch->m_currentModel;
    if (model.m_geometries->m_count == 0) {
        *problem = Utf8(path) + ": the model holds no geometry";
        return nullptr;
    }
    std::u16string colliders(model.m_colliderFilePath.View());
    if (!colliders.empty() && !CheckDataFile(folder + colliders, problem)) return nullptr;
    if (!CheckTextures(model, folder, problem)) return nullptr;
    CArray* names = scratch->m_animationNames->PointerAt<CArray>(0);
    for (const CClipSource& clip : source.m_clips) {
        if (!CheckDataFile(clip.m_path, problem)) return nullptr;
        if (!assets::ReadAnimationFile(&model, clip.m_path)) {
            *problem = Utf8(clip.m_path) + ": not a clip of model \"" + Utf8(model.m_modelId.View()) + "\"";
            return nullptr;
        }
        names->AppendPointer(clip.m_name);
    }
    scratch->m_currentRenderModel->CopyAnimations(&model);
    return scratch;
}

// The new model takes over the old one's placement, clip and clock.
void CarryState(const CRenderModel& old, CRenderModel& fresh) {
    std::copy(old.m_scale, old.m_scale + 4, fresh.m_scale);
    std::copy(old.m_angles, old.m_angles + 4, fresh.m_angles);
    std::copy(old.m_position, old.m_position + 4, fresh.m_position);
    if (old.m_animationIndex >= 0 && old.m_animationIndex < fresh.m_animations->m_count) {
        fresh.SetAnimation(old.m_animationIndex, 0, old.m_speed, old.m_loop, 0);
        fresh.m_animate = old.m_animate;
        fresh.m_finished = old.m_finished;
    }
    fresh.m_frameCounter = old.m_frameCounter;
    fresh.UpdatePose();
}

// Swaps the triple at 0-based position k of object for the scratch object's
// only triple; the scratch object leaves holding the old one, which its
// destructor frees.
void SwapTriple(CCharacterBase& object, int64_t k, CCharacterBase& scratch) {
    int32_t position = static_cast<int32_t>(k + 1);
    bool wasCurrent = object.m_currentRenderModel == object.m_renderModels->ItemAt<CRenderModel>(position);
    std::swap(object.m_models->NodeAt(position)->m_item, scratch.m_models->NodeAt(1)->m_item);
    std::swap(object.m_renderModels->NodeAt(position)->m_item, scratch.m_renderModels->NodeAt(1)->m_item);
    std::swap(object.m_colliderSets->NodeAt(position)->m_item, scratch.m_colliderSets->NodeAt(1)->m_item);
    if (object.m_animationNames->m_count > k)
        std::swap(*object.m_animationNames->GetAs<CArray*>(k), *scratch.m_animationNames->GetAs<CArray*>(0));
    if (wasCurrent) {
        object.m_currentModel = object.m_models->ItemAt<CModelData>(position);
        object.m_currentRenderModel = object.m_renderModels->ItemAt<CRenderModel>(position);
        object.m_currentColliders = object.m_colliderSets->ItemAt<CColliderSet>(position);
    }
}

// Rebuilds one instance (a fence section) on the new source model, keeping
// its own placement.
void RebuildInstance(CModelRegistry& registry, CCharacterBase& instance, const CRenderModel& source,
                     const CColliderSet* sourceColliders) {
    CCharacterBase scratch;
    CloneInstance(&scratch, registry.m_renderer, &source, sourceColliders, instance.m_name.View());
    CRenderModel* old = instance.m_renderModels->ItemAt<CRenderModel>(1);
    CarryState(*old, *scratch.m_currentRenderModel);
    instance.m_currentRenderModel = scratch.m_currentRenderModel;
    instance.m_currentColliders = scratch.m_currentColliders;
    std::swap(instance.m_renderModels->NodeAt(1)->m_item, scratch.m_renderModels->NodeAt(1)->m_item);
    std::swap(instance.m_colliderSets->NodeAt(1)->m_item, scratch.m_colliderSets->NodeAt(1)->m_item);
}

// The objects whose render models share the meshes of `source`.
std::vector<CCharacterBase*> InstancesOf(const CModelRegistry& registry, const CRenderModel& source) {
    std::vector<CCharacterBase*> instances;
    registry.ForEachObject([&](CCharacterBase* object) {
        if (!object || object->m_isInstance != 1 || object->m_renderModels->m_count < 1) return;
        const CRenderModel* model = object->m_renderModels->ItemAt<CRenderModel>(1);
        if (model && model->m_shared == 1 && model->m_meshes == source.m_meshes) instances.push_back(object);
    });
    return instances;
}

}  // namespace

bool ReloadModel(CModelRegistry& registry, const CModelSource& source, std::string* problem) {
    int64_t k = 0;
    if (!source.m_object || !ModelOf(source, &k)) {
        *problem = Utf8(source.m_modelPath) + ": its object holds no model under this key";
        return false;
    }
    std::unique_ptr<CCharacterBase> scratch = LoadScratch(registry, source, problem);
    if (!scratch) return false;

    CCharacterBase& object = *source.m_object;
    CRenderModel* oldModel = object.m_renderModels->ItemAt<CRenderModel>(static_cast<int32_t>(k + 1));
    std::vector<CCharacterBase*> instances = oldModel ? InstancesOf(registry, *oldModel) : std::vector<CCharacterBase*>();
    if (oldModel) CarryState(*oldModel, *scratch->m_currentRenderModel);
    // No frame is in flight between ticks; the wait makes sure before the old GPU resources go.
    if (registry.m_renderer) registry.m_renderer->WaitIdle();
    SwapTriple(object, k, *scratch);
    const CRenderModel* fresh = object.m_renderModels->ItemAt<CRenderModel>(static_cast<int32_t>(k + 1));
    const CColliderSet* freshColliders = object.m_colliderSets->ItemAt<CColliderSet>(static_cast<int32_t>(k + 1));
    for (CCharacterBase* instance : instances) RebuildInstance(registry, *instance, *fresh, freshColliders);
    return true;  // the scratch object frees the old triple (after the instances let go of it)
}

std::vector<std::u16string> ModelFiles(const CModelSource& source) {
    std::vector<std::u16string> files{source.m_modelPath};
    for (const CClipSource& clip : source.m_clips) files.push_back(clip.m_path);
    int64_t k = 0;
    const CModelData* model = source.m_object ? ModelOf(source, &k) : nullptr;
    if (!model) return files;
    std::u16string folder = FolderOf(source.m_modelPath);
    if (!model->m_colliderFilePath.View().empty()) files.push_back(folder + std::u16string(model->m_colliderFilePath.View()));
    for (int64_t t = 0; t < model->m_textures->m_count; ++t) {
        const CTexture* texture = model->m_textures->PointerAt<CTexture>(t);
        // Images the model file holds have no file of their own to watch.
        if (texture && texture->m_imageBytes.empty() && !texture->m_fileName.View().empty())
            files.push_back(folder + std::u16string(texture->m_fileName.View()));
    }
    return files;
}

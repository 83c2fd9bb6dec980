#include "game_models.h"

#include "character_clips.h"
#include "character_models.h"
#include "colliders.h"
#include "textures.h"
#include "world_models.h"

#include "assets/AnimationFileWriter.h"
#include "assets/ColliderFileWriter.h"
#include "assets/ModelFileWriter.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace assetgen {

namespace {

struct CClipFile {
    const char* m_fileName;
    void (*m_add)(CModelData*);
};

struct CModelFile {
    const char* m_name;  // the .mdl and .cdr files are named after it
    std::function<void(CModelData*)> m_buildModel;
    std::function<void(CColliderSet*)> m_buildColliders;
    std::vector<CClipFile> m_clips;
};

std::vector<CModelFile> ModelFiles() {
    return {
        {"mabu", BuildMabuModel, BuildMabuColliders,
         {{"mabu_stop", AddMabuStop}, {"mabu_walk", AddMabuWalk}, {"mabu_attack", AddMabuAttack}}},
        {"mabu_stick", BuildStickModel, BuildStickColliders,
         {{"mabu_stick_stop", AddStickStop}, {"mabu_stick_walk", AddStickWalk}, {"mabu_stick_attack", AddStickAttack}}},
        {"dezuv_normal", [](CModelData* m) { BuildDezuvModel(m, false); }, [](CColliderSet* s) { BuildDezuvColliders(s, false); },
         {{"dezuv_stand", AddDezuvStand}, {"dezuv_walk", AddDezuvWalk}, {"dezuv_down_up", AddDezuvUp}}},
        {"dezuv_down", [](CModelData* m) { BuildDezuvModel(m, true); }, [](CColliderSet* s) { BuildDezuvColliders(s, true); },
         {{"dezuv_down", AddDezuvDown}, {"dezuv_down_down", AddDezuvDownDown}}},
        {"jimen", BuildFieldModel, BuildFieldColliders, {}},
        {"koya", BuildHutModel, BuildHutColliders, {}},
        {"saku", BuildFenceModel, BuildFenceColliders, {}},
    };
}

std::u16string PathText(const std::filesystem::path& path) { return path.u16string(); }

// A writer's result: written, and nothing changed on the way.
bool Check(bool written, const assets::CWriteNotes& notes, const std::filesystem::path& path) {
    if (!written) {
        std::fprintf(stderr, "qr_assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    for (const std::string& message : notes.m_messages)
        std::fprintf(stderr, "qr_assetgen: %s: %s\n", path.string().c_str(), message.c_str());
    return notes.m_messages.empty();
}

bool WriteModel(const std::filesystem::path& folder, const CModelFile& file) {
    bool ok = true;
    auto model = std::make_unique<CModelData>();
    file.m_buildModel(model.get());
    std::filesystem::path modelPath = folder / (std::string(file.m_name) + ".mdl");
    assets::CWriteNotes notes;
    ok &= Check(assets::WriteModelFile(*model, PathText(modelPath), &notes), notes, modelPath);
    for (const CClipFile& clip : file.m_clips) {
        int64_t index = model->m_animations->m_count;
        clip.m_add(model.get());
        std::filesystem::path clipPath = folder / (std::string(clip.m_fileName) + ".ani");
        assets::CWriteNotes clipNotes;
        const CAnimation* animation = model->m_animations->PointerAt<CAnimation>(index);
        ok &= animation != nullptr &&
              Check(assets::WriteAnimationFile(*model, *animation, PathText(clipPath), &clipNotes), clipNotes, clipPath);
    }
    CColliderSet colliders;
    file.m_buildColliders(&colliders);
    std::filesystem::path colliderPath = folder / (std::string(file.m_name) + ".cdr");
    assets::CWriteNotes colliderNotes;
    ok &= Check(assets::WriteColliderFile(colliders, PathText(colliderPath), &colliderNotes), colliderNotes, colliderPath);
    return ok;
}

}  // namespace

bool WriteGameModels(const std::filesystem::path& runDir) {
    std::filesystem::path folder = runDir / "model";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    bool ok = WriteModelTextures(folder);
    for (const CModelFile& file : ModelFiles()) ok &= WriteModel(folder, file);
    return ok;
}

std::vector<std::string> GameModelFiles() {
    std::vector<std::string> files;
    for (const CModelFile& file : ModelFiles()) {
        files.push_back(std::string("model/") + file.m_name + ".mdl");
        files.push_back(std::string("model/") + file.m_name + ".cdr");
        for (const CClipFile& clip : file.m_clips) files.push_back(std::string("model/") + clip.m_fileName + ".ani");
    }
    for (const std::string& texture : ModelTextureFiles()) files.push_back("model/" + texture);
    return files;
}

}  // namespace assetgen

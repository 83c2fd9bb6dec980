/*
 * Writes each model file named in the game's content manifest, with its clips and its collider
 * file, through the engine's writers. ModelFiles pairs every manifest entry with the functions
 * that build its model, colliders and clips. WriteModel builds the model and writes it, then runs
 * the clip builders one by one on that same model and writes each clip from the animation just
 * appended, and last builds and writes the colliders. WriteGameModels makes the model folder and
 * writes the textures before any entry, while GameModelFiles lists the same paths from the
 * manifest alone, building nothing.
 */
#include "game_models.h"

#include "character_clips.h"
#include "character_models.h"
#include "colliders.h"
#include "textures.h"
#include "world_models.h"

#include "assets/AnimationFileWriter.h"
#include "assets/ColliderFileWriter.h"
#include "assets/ModelFileWriter.h"
#include "game/GameContent.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace assetgen {

namespace {

// How one model file of the game's content (game/GameContent.h) is made: its
// model, its colliders, and one clip builder for each of its clips, in the
// manifest's order.
struct CModelFile {
    const content::CModelFile* m_file;
    std::function<void(CModelData*)> m_buildModel;
    std::function<void(CColliderSet*)> m_buildColliders;
    // Each builder appends one animation to the model; WriteModel pairs them with the manifest's
    // clip files by position, so their order must match m_clips.
    std::vector<void (*)(CModelData*)> m_addClips;
};

// The two Dezuv entries share one model builder but pass a different flag and carry different
// clips; the field, hut and fence entries have no clip builders.
std::vector<CModelFile> ModelFiles() {
    return {
        {&content::PLAYER_MODEL, BuildMabuModel, BuildMabuColliders, {AddMabuStop, AddMabuWalk, AddMabuAttack}},
        {&content::STICK_MODEL, BuildStickModel, BuildStickColliders, {AddStickStop, AddStickWalk, AddStickAttack}},
        {&content::ENEMY_MODEL, [](CModelData* m) { BuildDezuvModel(m, false); },
         [](CColliderSet* s) { BuildDezuvColliders(s, false); }, {AddDezuvStand, AddDezuvWalk, AddDezuvUp}},
        {&content::ENEMY_DOWN_MODEL, [](CModelData* m) { BuildDezuvModel(m, true); },
         [](CColliderSet* s) { BuildDezuvColliders(s, true); }, {AddDezuvDown, AddDezuvDownDown}},
        {&content::FIELD_MODEL, BuildFieldModel, BuildFieldColliders, {}},
        {&content::HUT_MODEL, BuildHutModel, BuildHutColliders, {}},
        {&content::FENCE_MODEL, BuildFenceModel, BuildFenceColliders, {}},
    };
}

std::u16string PathText(const std::filesystem::path& path) { return path.u16string(); }

// A manifest path ("./model/mabu.mdl") as the generator names it: relative to
// the run directory, without the leading "./".
std::filesystem::path RunPath(const char16_t* path) { return std::filesystem::path(path).lexically_normal(); }
// The collider file sits beside the model: the same run path with the extension replaced, so
// ./model/mabu.mdl gives model/mabu.cdr.
std::filesystem::path ColliderPath(const content::CModelFile& file) {
    return RunPath(file.m_path).replace_extension(".cdr");
}

// A writer's result: written, and nothing changed on the way.
bool Check(bool written, const assets::CWriteNotes& notes, const std::filesystem::path& path) {
    // A failed write fails at once; otherwise every note is printed, and any note at all counts as
    // a failure.
    if (!written) {
        std::fprintf(stderr, "qr_assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    for (const std::string& message : notes.m_messages)
        std::fprintf(stderr, "qr_assetgen: %s: %s\n", path.string().c_str(), message.c_str());
    return notes.m_messages.empty();
}

bool WriteModel(const std::filesystem::path& runDir, const CModelFile& file) {
    // Builders and clip files are matched by index, so a count mismatch would write clips under
    // the wrong names; it is refused before any file of this entry is written.
    if (file.m_addClips.size() != file.m_file->m_clips.size()) {
        std::fprintf(stderr, "qr_assetgen: %s: a clip of the manifest has no builder\n",
                     RunPath(file.m_file->m_path).string().c_str());
        return false;
    }
    // Failures are gathered with &= so that every file of the entry is still attempted after one
    // has failed.
    bool ok = true;
    auto model = std::make_unique<CModelData>();
    file.m_buildModel(model.get());
    std::filesystem::path modelPath = runDir / RunPath(file.m_file->m_path);
    assets::CWriteNotes notes;
    // The model file is written before the clip builders run, so it holds none of the animations
    // they add.
    ok &= Check(assets::WriteModelFile(*model, PathText(modelPath), &notes), notes, modelPath);
    for (std::size_t c = 0; c < file.m_addClips.size(); ++c) {
        // The count before the builder runs is the index that its new animation takes; that one
        // animation is then written on its own, with the model as context.
        int64_t index = model->m_animations->m_count;
        file.m_addClips[c](model.get());
        std::filesystem::path clipPath = runDir / RunPath(file.m_file->m_clips[c].m_path);
        assets::CWriteNotes clipNotes;
        const CAnimation* animation = model->m_animations->PointerAt<CAnimation>(index);
        // The null check makes a missing animation a failure; no message is printed for that case.
        ok &= animation != nullptr &&
              Check(assets::WriteAnimationFile(*model, *animation, PathText(clipPath), &clipNotes), clipNotes, clipPath);
    }
    CColliderSet colliders;
    file.m_buildColliders(&colliders);
    std::filesystem::path colliderPath = runDir / ColliderPath(*file.m_file);
    assets::CWriteNotes colliderNotes;
    ok &= Check(assets::WriteColliderFile(colliders, PathText(colliderPath), &colliderNotes), colliderNotes, colliderPath);
    return ok;
}

}  // namespace

bool WriteGameModels(const std::filesystem::path& runDir) {
    std::filesystem::path folder = runDir / "model";
    std::error_code error;
    // The textures and every model path are written under this folder, so if it cannot be made
    // nothing else is attempted.
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    bool ok = WriteModelTextures(folder);
    // Every entry is written even after an earlier one fails; the result is false if any failed.
    for (const CModelFile& file : ModelFiles()) ok &= WriteModel(runDir, file);
    return ok;
}

// Built from the manifest alone, without building or writing anything; texture names are relative
// to the folder, hence the added "model/" prefix.
std::vector<std::string> GameModelFiles() {
    std::vector<std::string> files;
    for (const content::CModelFile* file : content::MODEL_FILES) {
        files.push_back(RunPath(file->m_path).string());
        files.push_back(ColliderPath(*file).string());
        for (const content::CClipFile& clip : file->m_clips) files.push_back(RunPath(clip.m_path).string());
    }
    for (const std::string& texture : ModelTextureFiles()) files.push_back("model/" + texture);
    return files;
}

}  // namespace assetgen

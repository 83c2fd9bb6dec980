/*
 * Counts what a loaded model holds and prints the summary quellaret-view shows on standard output.
 * CountMeshes, ClipLength and FindUnloadedTextures measure the render model, a clip and the
 * texture records. PrintModelSummary prints them in a fixed order and hands textures, clips and
 * colliders to the local printers. The caller runs FindUnloadedTextures beforehand, with the
 * model's folder as the current directory, and passes its positions in, so the summary itself
 * opens no image file.
 */
#include "ModelSummary.h"

#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "platform/base/encoding.h"
#include "platform/gdi/image.h"
#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>

namespace view {

std::string Utf8(const std::u16string_view text) { return platform::encoding::Utf16ToUtf8(text); }

// Null mesh slots are skipped and not counted. Each index array adds size / 3 triangles, rounded
// down: arrays of 9 and 7 indices add 3 + 2 = 5.
CMeshCounts CountMeshes(const CRenderModel& model) {
    CMeshCounts counts;
    for (int64_t i = 0; i < model.m_meshes->m_count; ++i) {
        const CRenderMesh* mesh = model.Mesh(i);
        if (!mesh) continue;
        ++counts.m_meshes;
        counts.m_vertices += static_cast<int64_t>(mesh->m_vertices.size());
        for (const auto& indices : mesh->m_indexArrays) counts.m_triangles += static_cast<int64_t>(indices.size() / 3);
    }
    return counts;
}

float ClipLength(const CRenderAnimation& clip) {
    // Posing samples only tracks bound to a bone, and the first of them to
    // pass its last key restarts the clock: that key ends the clip.
    float length = INFINITY;
    for (int64_t t = 0; t < clip.m_tracks->m_count; ++t) {
        const CRenderAnimationTrack* track = clip.m_tracks->PointerAt<CRenderAnimationTrack>(t);
        // Null tracks and tracks with no keys or no pose matrices are skipped along with unbound
        // ones. With qualifying tracks ending at 1.2 and 0.8, the clip is 0.8 s long.
        if (track && track->m_bone && track->m_keyTimes->m_count > 0 && track->m_poseMatrices->m_count > 0)
            length = std::min(length, *track->m_keyTimes->GetAs<float>(track->m_keyTimes->m_count - 1));
    }
    // INFINITY survives only when no track qualified, and that reads as 0.
    return std::isfinite(length) ? length : 0.0f;
}

std::vector<int64_t> FindUnloadedTextures(const CModelData& model) {
    std::vector<int64_t> unloaded;
    for (int64_t k = 0; k < model.m_textures->m_count; ++k) {
        const CTexture* record = model.m_textures->PointerAt<CTexture>(k);
        // Each image is decoded in full just to test it. A relative file name resolves against the
        // current directory, so the caller sets that to the model's folder first.
        if (record && platform::image::LoadImageFile(record->m_fileName.View()).IsEmpty()) unloaded.push_back(k);
    }
    return unloaded;
}

namespace {

void PrintTextures(std::FILE* out, const CModelData& model, const CRenderModel& render,
                   const std::vector<int64_t>& unloaded) {
    // "named" counts every texture record and "loaded" the textures the render model holds; main
    // looks for unloaded images only when fewer are loaded than named.
    std::fprintf(out, "textures: %lld named, %zu loaded\n", static_cast<long long>(model.m_textures->m_count),
                 render.m_textures.size());
    for (int64_t k : unloaded) {
        // The positions are expected from FindUnloadedTextures, which lists only non-null records,
        // so record is not checked here.
        const CTexture* record = model.m_textures->PointerAt<CTexture>(k);
        std::fprintf(out, "  not loaded: %s \"%s\" (missing, or not an image the game reads)\n",
                     Utf8(record->m_id.View()).c_str(), Utf8(record->m_fileName.View()).c_str());
    }
}

void PrintClips(std::FILE* out, const CRenderModel& render) {
    std::fprintf(out, "clips: %lld\n", static_cast<long long>(render.m_animations->m_count));
    for (int64_t i = 0; i < render.m_animations->m_count; ++i) {
        const CRenderAnimation* clip = render.Animation(i);
        if (!clip) continue;
        int64_t unbound = 0;
        for (int64_t t = 0; t < clip->m_tracks->m_count; ++t) {
            const CRenderAnimationTrack* track = clip->m_tracks->PointerAt<CRenderAnimationTrack>(t);
            // Tracks with a null bone still count in the track total and are reported separately
            // as unbound.
            if (track && track->m_bone == nullptr) ++unbound;
        }
        float length = ClipLength(*clip);
        // The clock advances 8 per 30 ms tick; clip time is clock / 50 at speed 1.
        int64_t clock = static_cast<int64_t>(length * 50.0f + 0.5f);
        std::fprintf(out, "  %lld \"%s\": %lld tracks", static_cast<long long>(i), Utf8(clip->m_id.View()).c_str(),
                     static_cast<long long>(clip->m_tracks->m_count));
        if (unbound > 0) std::fprintf(out, " (%lld name no bone of the model)", static_cast<long long>(unbound));
        std::fprintf(out, ", %.3f s (clock 0 to %lld, %lld ticks)\n", length, static_cast<long long>(clock),
                     static_cast<long long>((clock + 7) / 8));
    }
}

void PrintColliders(std::FILE* out, const CModelData& model, const CColliderSet& colliders) {
    // Indexed by the collider type; any type outside 0 to COLLIDER_TYPE_MESH prints as entry 0.
    static const char* const KIND_NAMES[] = {"unknown", "sphere", "box", "capsule", "rect", "mesh"};
    int64_t count = colliders.m_colliders->m_count;
    std::string file = Utf8(model.m_colliderFilePath.View());
    // With no shapes, the message tells apart a model that names no collider file from one whose
    // named file gave nothing.
    if (count == 0) {
        std::fprintf(out, "colliders: none%s%s%s\n", file.empty() ? " (the model names no collider file)" : " (",
                     file.empty() ? "" : file.c_str(), file.empty() ? "" : " not found, or holds no shapes)");
        return;
    }
    std::fprintf(out, "colliders: %lld from %s\n", static_cast<long long>(count), file.c_str());
    for (int64_t i = 0; i < count; ++i) {
        const CCollider* collider = colliders.m_colliders->PointerAt<CCollider>(i);
        if (!collider) continue;
        int32_t type = collider->m_type >= 0 && collider->m_type <= COLLIDER_TYPE_MESH ? collider->m_type : 0;
        std::fprintf(out, "  \"%s\": %s", Utf8(collider->m_id.View()).c_str(), KIND_NAMES[type]);
        // Mesh colliders report m_cornerCount / 3 triangles; every other type reports its radius.
        if (type == COLLIDER_TYPE_MESH)
            std::fprintf(out, ", %d triangles\n", collider->m_cornerCount / 3);
        else
            std::fprintf(out, ", radius %g\n", collider->m_radius);
    }
}

}  // namespace

void PrintModelSummary(std::FILE* out, const std::string& path, const CModelData& model, const CRenderModel& render,
                       const CColliderSet& colliders, const std::vector<int64_t>& unloadedTextures) {
    std::fprintf(out, "model: %s (id \"%s\")\n", path.c_str(), Utf8(model.m_modelId.View()).c_str());
    CMeshCounts counts = CountMeshes(render);
    std::fprintf(out, "meshes: %lld, vertices: %lld, triangles: %lld\n", static_cast<long long>(counts.m_meshes),
                 static_cast<long long>(counts.m_vertices), static_cast<long long>(counts.m_triangles));
    std::fprintf(out, "materials: %lld\n", static_cast<long long>(model.m_materials->m_count));
    PrintTextures(out, model, render, unloadedTextures);
    std::fprintf(out, "bones: %lld in the palette, roots: %lld\n", static_cast<long long>(model.m_bones->m_count),
                 static_cast<long long>(model.m_boneRoots->m_count));
    // Only the count is compared, and the summary warns rather than fails when the palette is
    // larger than MAX_GPU_PALETTE_BONES.
    if (model.m_bones->m_count > MAX_GPU_PALETTE_BONES)
        std::fprintf(out, "  warning: only the first %d bones reach the GPU; vertices weighted to later ones stay unskinned\n",
                     MAX_GPU_PALETTE_BONES);
    PrintClips(out, render);
    PrintColliders(out, model, colliders);
}

}  // namespace view

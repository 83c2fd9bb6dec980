// What quellaret-view prints about a loaded model: meshes, vertices,
// triangles, materials, textures (and those that did not load), bones, the
// clips as the engine plays them with their lengths, and the collider shapes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CModelData;
class CRenderModel;
class CColliderSet;
class CRenderAnimation;

namespace view {

// Drawable content of a render model.
struct CMeshCounts {
    int64_t m_meshes = 0, m_vertices = 0, m_triangles = 0;
};
CMeshCounts CountMeshes(const CRenderModel& model);

// A clip's length in seconds of clip time, as posing plays it: the earliest
// last key among the tracks that animate a bone (0 when none does).
float ClipLength(const CRenderAnimation& clip);

// Positions in the model's texture records of those whose image file does not
// decode, with the model's folder as the current directory.
std::vector<int64_t> FindUnloadedTextures(const CModelData& model);

void PrintModelSummary(std::FILE* out, const std::string& path, const CModelData& model, const CRenderModel& render,
                       const CColliderSet& colliders, const std::vector<int64_t>& unloadedTextures);

std::string Utf8(const std::u16string_view text);

}  // namespace view

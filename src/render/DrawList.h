// CDrawList: one frame's scene as data. The game side fills it under the
// scene lock, the renderer walks it; nothing in it points back at the scene
// objects, so the renderer never calls into a model while it records.
//
// Use: Clear, then Add every visible object's render model to its layer
// (scenery or characters) in draw order; RenderFrame draws the scenery layer
// into the colour target and the characters into theirs, both into the
// shadow target. Add reads the model once: its meshes' GPU buffers, its
// materials, its world and rotation matrices and its bone palette, each
// matrix transposed here, once per object per frame, the way the shaders
// read them. The vectors keep their capacity between frames, so a built
// scene costs no allocation per tick.
//
// Collider shapes (the overlay): AddColliders turns a collider set's
// world-space shapes (moved by the collision update this tick) into
// triangles in the collider vertex format; spheres and capsules are
// tessellated, meshes copied corner by corner.
//
// Threads: filled under the scene lock, read by the renderer on the same
// thread; the GPU buffers it names belong to models that outlive the frame.
#pragma once

#include "assets/CColliderSet.h"
#include "core/Matrix.h"
#include "render/ConstantBlocks.h"
#include "render/MeshReach.h"

#include <cstdint>
#include <vector>

class CRenderModel;
namespace platform::gpu {
class CBuffer;
}

// One sub-mesh: its indices, drawn with its material block and texture.
struct CDrawPart {
    const platform::gpu::CBuffer* m_indices = nullptr;
    CMaterialBlock m_material{};
    std::uint32_t m_textureSlot = 0;  // NO_TEXTURE_SLOT: drawn with the plain white texture
};

// One mesh of an object: its vertices, bind-shape matrix and parts.
struct CDrawMesh {
    const platform::gpu::CBuffer* m_vertices = nullptr;
    CMatrix m_bindShape;  // transposed
    std::uint32_t m_firstPart = 0, m_partCount = 0;
};

// One object: the head of its object block and where its meshes and palette
// lie. A character with a silhouette carries its tint in the head's param.
struct CDrawObject {
    CObjectBlockHead m_head{};  // m_bindShape filled per mesh
    bool m_silhouette = false;  // drawn flat where scenery hides it
    CWorldBox m_box;            // where its vertices lie in the world (MeshReach.h)
    std::uint32_t m_firstMesh = 0, m_meshCount = 0;
    std::uint32_t m_firstBone = 0, m_boneCount = 0;
};

class CDrawList {
public:
    enum class Layer { Scenery, Characters };

    void Clear();
    // The model's draws at the end of the layer; a model without GPU buffers
    // adds nothing. A character given a silhouette colour (rgb; a > 0) is
    // also drawn in that colour wherever the scenery hides it.
    void Add(Layer layer, const CRenderModel& model, const float* silhouette = nullptr);
    // The set's shapes as overlay triangles, in world space.
    void AddColliders(const CColliderSet& set);

    const std::vector<CDrawObject>& Objects(Layer layer) const {
        return layer == Layer::Scenery ? m_scenery : m_characters;
    }
    const CDrawMesh& Mesh(std::uint32_t i) const { return m_meshes[i]; }
    const CDrawPart& Part(std::uint32_t i) const { return m_parts[i]; }
    const CMatrix* Palette(const CDrawObject& object) const { return m_palette.data() + object.m_firstBone; }
    // The overlay's triangles, three vertices each.
    const std::vector<CColliderVertex>& ColliderTriangles() const { return m_colliderTriangles; }

private:
    std::vector<CDrawObject> m_scenery, m_characters;
    std::vector<CDrawMesh> m_meshes;
    std::vector<CDrawPart> m_parts;
    std::vector<CMatrix> m_palette;
    std::vector<CMatrix> m_bones;  // the object being added: its palette as the CPU holds it
    std::vector<CColliderVertex> m_colliderTriangles;
};

// CRenderModel: the drawable instance of one model, and its pose.
//
// Use: model loading constructs one per loaded model file and calls Build with
// the CModelData; once the model's clips are loaded, CopyAnimations appends
// them again (it always appends the whole list). Every tick the frame code
// adds to m_frameCounter and calls UpdatePose; characters switch clips with
// SetAnimation. BuildSharedInstance turns a freshly constructed model into a
// further instance of a built one (the fence sections): own transform, clock
// and clip state, but the source's meshes, bones and clips.
//
// This module is the CPU side: vertex and index arrays per mesh, materials,
// the render skeleton, the clip copies, world and skinning matrices. The GPU
// side (RenderModelGpu.cpp: vertex and index buffers and textures, made
// through the renderer's resource calls) uploads the arrays that every
// CRenderMesh keeps. A frame reads the model into its draw list
// (DrawList.h): the buffers, materials, m_world, m_rotation and the palette's
// m_finalMatrix, of which only the first MAX_GPU_PALETTE_BONES fit the
// object block.
//
// Matrices are in row-vector form (see core/Matrix.h): the model's matrices
// are transposed when they are copied in.
//
// Threads: built on the main thread during start-up; afterwards posed and
// switched only under the view's scene lock (the frame tick and the input
// dispatch). No lock of its own.
//
// Ownership: a model with m_shared 0 owns its meshes (with their materials),
// every render bone it created (each exactly once, whether it is in the
// palette, among the roots or only a child) and its clip copies. A shared
// instance (m_shared 1) owns none of them and must not outlive its source.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"
#include "render/CRenderAnimation.h"
#include "render/CRenderBone.h"
#include "render/CRenderMesh.h"
#include "render/ConstantBlocks.h"
#include "render/SlotResources.h"
#include "core/Matrix.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CModelData;
class CRenderer;
struct CTexture;

class CRenderModel {
public:
    CText m_name;               // the model identifier (m_modelId)
    int32_t m_shared;           // 1: uses another instance's meshes, bones and clips
    int32_t m_animationIndex;   // current clip in m_animations
    uint8_t m_animate;          // 1: the skeleton is posed
    uint8_t m_loop;             // 1: the current clip loops
    uint8_t m_finished;         // 1: a clip that does not loop has passed its end
    float m_speed;              // clip speed factor
    float m_modelFactor;        // sent to the shaders with every material
    CMatrix m_world;            // S x Rx x Ry x Rz x T
    CMatrix m_rotation;         // Rx x Ry x Rz
    float m_scale[4];           // x, y, z; the fourth is not used by posing
    float m_angles[4];          // degrees about x, y, z; and 1
    float m_position[4];        // x, y, z; and 1
    float m_objectParam[4];     // head of the object block; always zero
    int64_t m_frameCounter;     // the animation clock
    CArray* m_meshes;           // CRenderMesh*, one per geometry
    CArray* m_boneRoots;        // CRenderBone*, roots of the render skeleton
    CArray* m_bones;            // CRenderBone*, the palette, in the model's m_bones order
    CArray* m_animations;       // CRenderAnimation*

    // GPU side (RenderModelGpu.cpp), made by BuildGpu or BuildInstanceGpu.
    // Loaded textures in texture-record order, each with its slot; a shared
    // instance uses its source's.
    std::vector<CGpuTexture> m_textures;
    bool m_hasGpu = false;

    CRenderModel();
    ~CRenderModel();
    CRenderModel(const CRenderModel&) = delete;
    CRenderModel& operator=(const CRenderModel&) = delete;

    // Builds meshes, skeleton and clip copies from the model data. False, with
    // nothing changed, for a missing model. Called once, right after construction.
    bool Build(const CModelData* model);
    // Makes this freshly constructed model a shared instance of `source`: copies
    // its name, clip state, transform and clock, and uses its very collections.
    void BuildSharedInstance(const CRenderModel& source);
    // Appends a copy of every clip of the model data, in order, with each
    // track bound to the palette bone of its target id.
    void CopyAnimations(const CModelData* model);

    // GPU side. BuildGpu (after Build, with the model's folder current so
    // that texture names resolve) loads the textures and uploads every mesh.
    // BuildInstanceGpu marks a shared instance drawable with its source's
    // buffers. Both false without a device.
    bool BuildGpu(CRenderer& renderer, const CModelData* model);
    bool BuildInstanceGpu(CRenderer& renderer);
    // Decodes a texture record's image (PNG, JPEG, BMP, TGA, ...: its bytes
    // when it holds them, else its file) into a BGRA texture whose row 0 is
    // the image's bottom row, with a descriptor slot. Empty (and no slot
    // taken) when the image cannot be read or the device refuses.
    static CGpuTexture LoadTexture(CRenderer& renderer, const CTexture& record);

    // Recomputes m_world and m_rotation, then (when animated and the current
    // clip exists) advances the clip, runs the cross-fades and computes every
    // bone's skinning matrix.
    void UpdatePose();
    // Switches to clip `index`, cross-fading over `blendUpdates` pose updates
    // (0: at once); with restart 1 the clock starts again from `blendUpdates`;
    // with any other value (0, 2, 255) it runs on. Bones that both clips animate
    // fade from the old clip's pose. False, with nothing changed, for an index
    // outside m_animations.
    bool SetAnimation(int32_t index, int32_t blendUpdates, float speed, uint8_t loop, uint8_t restart);
    // The track's pose at `time` (seconds of clip time). Past the last key it
    // gives the last pose, sets *ended and restarts the clock (m_frameCounter 0).
    CMatrix SampleTrack(const CRenderAnimationTrack& track, float time, bool* ended);

    CRenderMesh* Mesh(int64_t i) const { return m_meshes->PointerAt<CRenderMesh>(i); }
    CRenderBone* Bone(int64_t i) const { return m_bones->PointerAt<CRenderBone>(i); }
    CRenderAnimation* Animation(int64_t i) const { return m_animations->PointerAt<CRenderAnimation>(i); }

private:
    void CopySkeleton(const CModelData& model);
    CRenderBone* FindPaletteBoneById(const CText& id) const;
    void UpdateWorldMatrices();
    bool SampleCurrentClip(const CRenderAnimation& clip, float time);
    void ComputeSkinningMatrices();
    void ListTreeParentsFirst();

    std::vector<CRenderBone*> m_ownedBones;  // every bone this model created; empty for an instance
    // The bone tree depth-first, parents before children, as posing walks it;
    // listed once when the skeleton is built, since the tree never changes.
    std::vector<CRenderBone*> m_treeOrder;
};

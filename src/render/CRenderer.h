// CRenderer: the graphics device and every GPU object that all models share,
// the frame's passes, and the size of what it draws.
//
// Use: the view creates one with InitializeForView (the targets laid out by
// the render-size policy for the view and the device, render/RenderSize.h),
// tools and tests with Initialize(width, height) (the largest layout, kept),
// once, before any model is loaded, and then calls WarmUp. Every frame then
// runs
//   RenderFrame(frameView, drawList)   (the frame in flight finished; the
//                                       targets sized; shadow pass, main
//                                       pass, overlay, composite, submit)
//   TakePicture(image)                 (the newest finished picture)
// The frame view (CCamera::FrameView) and the draw list (DrawList.h) are
// data the game side made under the scene lock; the renderer only reads them.
// ReadPresented waits for the frame in flight instead (tools, tests).
//
// Size: after InitializeForView the renderer follows the view. SetViewSize
// tells it the view's pixels (from any thread); each RenderFrame applies the
// render-size policy to them, and on a CPU device the resolution controller,
// fed with the device time of every finished frame, picks the scale
// (HoldRenderScale fixes it). New targets are made between frames, and the
// picture finished before is kept for TakePicture.
//
// What models get at load time: CreateTexture (a texture with its slot),
// CreateVertexBuffer and CreateIndexBuffer (uploaded copies of their arrays).
// The draws themselves come from the draw list.
//
// What it owns: the device (platform::gpu), one command list, two BGRA8 back
// buffers ("presented" by copying into host memory, one host copy each, in
// the window's own pixel order), the main pass's D32 depth buffer, the RGBA8
// colour target, the two character targets and the shadow pass's D32 depth
// buffer, with an RGBA32F shadow target in the largest layout (picture 1920
// x 1080, shadow 3840 x 2160); on a CPU device compact formats, targets made
// for the view's size at 100 % with lower scales drawn into their top-left
// corner, and no shadow target: the lookups read the shadow pass's depth
// itself. What the shadow pass drew keeps the scenery's depths from frame to
// frame (ShadowCache.cpp). Also the descriptor slot table, the 2560-byte frame constant
// buffer, the full-screen quad, the twelve shader files (shader/vs1.spv ..
// shader/ps6.spv, read from the current directory) and the pipelines, plus a
// per-frame ring from which every draw takes its own constant regions, so
// that no later write changes what an earlier draw reads. The ring is a chain
// of 16 MiB chunks: a frame that fills one goes on in the next, made the
// first time a frame needs it and kept for the frames after, so no draw is
// ever left out for want of constant space. Nothing else is allocated per
// frame.
//
// The collider overlay (SetColliderOverlay): off, it costs nothing (no
// overlay target, no overlay pipelines; slot 2 stays reserved for it). On,
// the overlay target (RGBA8) and pipelines 3 and 4 are made at the next
// frame, the draw list's collider triangles are streamed into a vertex
// buffer and drawn translucent into the overlay target, and the composite
// lays it over the picture.
//
// Failure: without a usable device every call does nothing and the view
// stays black; a missing or corrupt shader file leaves its pipeline out, the
// passes that need it draw nothing, and the frame is still presented.
//
// Threads: Initialize and model building on the main thread; the frame calls
// on the frame timer's thread, under the view's scene lock. SetViewSize and
// SetColliderOverlay from any thread.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gpu/gpu.h"
#include "core/Matrix.h"
#include "render/CDescriptorAllocator.h"
#include "render/CFrameConstants.h"
#include "render/MeshReach.h"
#include "render/RenderSize.h"
#include "render/SlotResources.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CDrawList;
struct CDrawObject;
struct CFrameView;

// The full-screen quad's vertex.
struct CQuadVertex {
    float m_position[3];
    float m_normal[3];
    float m_texcoord[2];
};
static_assert(sizeof(CQuadVertex) == 32);

class CRenderer {
public:
    // The six pipelines, numbered as their shader files (vsN.spv, psN.spv).
    enum class Pipeline : int {
        Scenery = 1,           // scenery into the colour target
        Composite = 2,         // the targets combined into the back buffer
        OverlayPicture = 3,    // overlay: a full-screen picture (made with the overlay; nothing draws it yet)
        OverlayColliders = 4,  // overlay: the collider shapes
        Shadow = 5,            // characters and scenery into the shadow target
        Characters = 6,        // characters into the two character targets
    };
    static constexpr int PIPELINE_COUNT = 6;
    // The constant registers a draw binds (b0 and b3 are bound by the
    // renderer; b3 holds the shadow window, CCamera.h).
    enum class ConstantRegister : int { Frame = 0, Material = 1, Object = 2, ShadowWindow = 3 };
    // The texture registers: t0 holds a material's texture while models are
    // drawn and the colour target in the composite.
    enum class TextureRegister : int { Material = 0, Color = 0, Shadow = 2, Character0 = 3, Character1 = 4, Overlay = 5 };

    static constexpr std::size_t FRAME_CONSTANT_BUFFER_BYTES = 2560;
    // The shadow pass's frame block lies at 0, the main pass's at this offset.
    static constexpr std::size_t FRAME_BLOCK_STRIDE = 1024;
    enum FrameBlock { SHADOW_BLOCK = 0, MAIN_BLOCK = 1 };
    // Per-draw constant regions of one frame.
    static constexpr std::size_t CONSTANT_RING_BYTES = 16u << 20;

    CRenderer() = default;
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Creates everything in a fixed order (slots 0..5: the frame constants,
    // the colour, overlay, character 0, character 1 and shadow targets), with
    // the largest layout for a width x height picture (FullRenderSizes).
    // False when there is no device or its binding layout cannot be made; the
    // program then runs without pictures.
    bool Initialize(std::int32_t width, std::int32_t height);
    // The same for a view of viewWidth x viewHeight pixels: the targets as the
    // render-size policy lays them out for the device found.
    bool InitializeForView(std::int32_t viewWidth, std::int32_t viewHeight);
    DeviceKind Kind() const;
    // Submits, without waiting, a frame that draws one empty triangle with
    // every pipeline in every pass, bound as a real frame binds them. A CPU
    // device builds its machine code for each pipeline and state at the first
    // draw that uses them, which makes the first real frame take seconds; this
    // lets that work run while the caller goes on starting up. The next frame
    // waits for it. Nothing is presented.
    void WarmUp();
    bool HasDevice() const { return m_device != nullptr && m_commandList != nullptr; }
    std::int32_t RenderWidth() const { return m_renderWidth; }
    std::int32_t RenderHeight() const { return m_renderHeight; }
    // Whether the pipeline was built (its shader files were there and sound);
    // the overlay's two are built when the overlay is first prepared.
    bool HasPipeline(Pipeline pipeline) const { return PipelineObject(pipeline) != nullptr; }
    // Which slots are in use, and what they hold.
    const CDescriptorAllocator& Descriptors() const { return *m_descriptors; }
    // Waits until the GPU has finished everything submitted.
    void WaitIdle();

    // The frame (see the header comment). RenderFrame first finishes the
    // frame in flight (its timings feed the resolution controller, its
    // picture waits for TakePicture) and sizes the targets; then the shadow
    // pass (the scenery, when its kept depths cannot serve, and the
    // characters, seen from the light), the main pass
    // (scenery into the colour target, then characters into the character
    // targets, hidden behind the scenery), the overlay when it is on, the
    // composite into the back buffer (the outline only in the characters'
    // rectangle), the copy to host memory, submit and the
    // move to the other back buffer; then the fence wait, unless frames
    // overlap (SetFramesInFlight). The first picture is never kept waiting.
    void RenderFrame(const CFrameView& view, const CDrawList& draws);
    // The newest finished picture not taken yet, top row first, as 0xAARRGGBB
    // pixels, into image (resized only when its size differs), without
    // waiting: with frames in flight, the previous frame's while the device
    // draws the current one. False when there is none.
    bool TakePicture(platform::gdi::CBitmap& image);
    // The last presented picture, waiting for the frame in flight. False
    // before the first frame.
    bool ReadPresented(platform::gdi::CBitmap& image);
    // Whether a frame may stay in flight after RenderFrame (the view: its
    // picture is taken in the next tick, and the next tick's logic runs while
    // the device draws), or is waited for at once (the default).
    void SetFramesInFlight(bool overlap) { m_overlapFrames = overlap; }
    // Waits for the frame in flight, if any, and keeps its timings and picture.
    void FinishFrame();
    // The same when the frame in flight finishes within timeout (true, or
    // true at once with none in flight); otherwise false and it stays in flight.
    bool FinishFrameWithin(std::chrono::nanoseconds timeout);
    // Draws at these sizes from the next frame on. Makes the targets, back
    // buffers and host copies anew (the formats stay the device's) when the
    // sizes ask for other targets than the present ones, keeping their
    // descriptor slots, and waits for the device first; a size that fits the
    // present targets (CRenderSizes' room) only moves the corner. False
    // without a device, inside a frame, for empty sizes, or when memory for
    // a target could not be had.
    bool SetRenderSizes(const CRenderSizes& sizes);
    const CRenderSizes& Sizes() const { return m_sizes; }
    // The view's size in pixels, which the targets follow from the next frame
    // on (after InitializeForView); any thread.
    void SetViewSize(std::int32_t width, std::int32_t height);
    // Holds the render scale at percent (50..100) instead of letting the
    // controller move it; other values are ignored.
    void HoldRenderScale(int percent);
    // The render scale in percent that the targets are made for (100 on a
    // hardware GPU, which keeps the largest layout).
    int RenderScale() const { return Kind() == DeviceKind::Cpu ? m_targetScale : render_size::MAX_SCALE; }
    // The collider overlay on or off, from the next frame; any thread.
    void SetColliderOverlay(bool on) { m_overlayWanted = on; }
    bool ColliderOverlay() const { return m_overlayWanted; }
    // The number (1, 2, ... in submission order) of the frame whose picture
    // TakePicture gave last; 0 before any.
    std::uint64_t TakenPictureFrame() const { return m_takenFrame; }
    // With the overlay on: makes its target and pipelines now, between
    // frames (the next RenderFrame would), for a caller that wants to know
    // up front whether they build.
    void PrepareOverlay();

    // Where the GPU's time of the last finished frame went, in ms: shadow
    // pass, main pass (scenery and characters), composite, copy to host
    // memory. False where the device cannot tell.
    struct CFrameTimings {
        double m_shadow, m_main, m_composite, m_readback;
    };
    bool LastFrameTimings(CFrameTimings* timings) const;

    // Resources (loading thread). All are empty without a device.
    // A BGRA8 texture of width x height written from pixels (rows of width x 4
    // bytes, row 0 first), with a slot of its own; empty when the device
    // refuses or the pixels do not fit.
    CGpuTexture CreateTexture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);
    // Copies of data in new vertex and index (32-bit) buffers.
    std::unique_ptr<platform::gpu::CBuffer> CreateVertexBuffer(const void* data, std::size_t bytes);
    std::unique_ptr<platform::gpu::CBuffer> CreateIndexBuffer(const void* data, std::size_t bytes);

private:
    // The ring chunk in use this frame.
    platform::gpu::CBuffer& RingChunk() { return m_ringChunk == 0 ? *m_constantRing : *m_ringChunks[m_ringChunk - 1]; }
    friend struct CRendererProbe;  // the GPU tests read targets, slots and blocks

    bool Start(const CRenderSizes* fixed, std::int32_t viewWidth, std::int32_t viewHeight);
    // The frame's draw calls: a fresh constant region of this frame's ring
    // bound to the register (nullptr when no memory for it could be had; the
    // draw is then left out), a texture by slot or the plain white one.
    bool CanDraw() const { return m_passOpen && m_pipelineBound; }
    std::uint8_t* BindConstants(ConstantRegister reg, std::size_t size);
    void BindTexture(TextureRegister reg, std::uint64_t slot);
    void BindPlainTexture(TextureRegister reg);
    void SetVertexBuffer(const platform::gpu::CBuffer& vertices);
    // Whether the next draws' vertices may go through the bone palette:
    // false for an object whose palette has fewer than two entries (entry 0
    // never counts), which no vertex can then name; the draws then take a
    // pipeline without skinning, with the same result.
    void SetSkinned(bool skinned);
    void DrawIndexed(const platform::gpu::CBuffer& indices);
    void BeginFrame();
    // Sizing between frames: the targets follow the view and the scale.
    void FollowView();
    int CurrentScale() const;
    void HoldFinishedPicture();
    void CreateOverlayTarget();
    void DrawColliderOverlay(const CDrawList& draws);
    void CreateTargets();
    void ReleaseTargets();
    bool TargetsMade() const;
    // What the lookups sample: the shadow pass's colour target, or its depth
    // buffer where it has none (compact formats).
    platform::gpu::CImage* ShadowMap() const { return m_shadowTarget ? m_shadowTarget.get() : m_shadowDepth.get(); }
    void TakeSizes(const CRenderSizes& sizes);
    void CopyPicture(platform::gdi::CBitmap& image);
    void LoadShadersAndPipelines();
    void CreatePipeline(Pipeline pipeline);
    void CreateTargetView(const platform::gpu::CImage& target, std::uint64_t* slot);
    const platform::gpu::CPipeline* PipelineObject(Pipeline pipeline) const;
    void BindPipeline(Pipeline pipeline);
    void BindDrawVariant();
    void BindSlotTexture(TextureRegister reg, std::uint64_t slot);
    void WriteFrameBlock(FrameBlock block, const CFrameConstants& constants);
    void BindShadowWindow(const float window[4]);
    bool DrawObjects(const CDrawList& draws, bool characters, bool silhouettes = false, const CPixelRect* within = nullptr,
                     const CMatrix* toClip = nullptr);
    bool DrawObject(const CDrawList& draws, const CDrawObject& object);
    // The shadow pass and its cache (ShadowCache.cpp).
    void DrawShadowPass(const CFrameView& view, const CDrawList& draws, const CFrameConstants& lightBlock);
    void ChooseShadowWindow(const float fitted[4], float window[4]) const;
    static std::uint64_t SceneryKey(const CDrawList& draws);
    static CMatrix ShadowTexelMatrix(const CFrameConstants& lightBlock, const float window[4]);
    void BeginShadowPass(bool keep);
    void EndShadowPass();
    void ClearOverlay();
    void BeginSceneryPass();
    void BeginCharacterPass(const CPixelRect& characters);
    void EndMainPass();
    void Composite(const platform::gpu::CPipeline* composite, const platform::gpu::CPipeline* inRect, const CPixelRect& rect);
    const platform::gpu::CPipeline* CompositePipeline(bool characters) const;
    void PresentSceneryAndCharacters(bool characters, platform::gpu::CImage& back, platform::gpu::CBuffer& readback);
    CPixelRect CharactersOnScreen(const CDrawList& draws, const CMatrix& toClip) const;
    void DrawVisibleScenery(const CDrawList& draws, const CMatrix& toClip);
    void CompositeAndPresent();
    // The pass's load operation for a target, and whether its old content is kept.
    static platform::gpu::LoadOp LoadFor(bool clean) {
        return clean ? platform::gpu::LoadOp::Load : platform::gpu::LoadOp::Clear;
    }

    std::unique_ptr<platform::gpu::CDevice> m_device;
    std::unique_ptr<platform::gpu::CCommandList> m_commandList;
    std::uint64_t m_fenceValue = 1;       // frames submitted + 1
    std::uint64_t m_backBufferIndex = 0;  // the back buffer drawn next
    float m_depthClear = 1.0f;
    std::array<float, 4> m_colorClear{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> m_overlayClear{0, 0, 0, 0};
    std::array<float, 4> m_floatClear{0, 0, 0, 0};
    std::array<float, 4> m_farClear{1, 1, 1, 1};  // the shadow target's: the far plane
    std::array<float, 4> m_backBufferClear{0.2f, 0.2f, 0.2f, 1.0f};
    std::uint64_t m_colorSrvSlot = 0, m_character0SrvSlot = 0, m_character1SrvSlot = 0, m_shadowSrvSlot = 0,
                  m_overlaySrvSlot = 0, m_frameConstantSlot = 0;
    std::unique_ptr<platform::gpu::CImage> m_depthBuffer;  // the main pass's and the overlay's
    std::unique_ptr<platform::gpu::CImage> m_shadowDepth;  // the shadow pass's, kept with the shadow target
    // What the shadow target holds between frames (ShadowCache.cpp): whether
    // it can be trusted, the window it was drawn through (the one the frame
    // looks shadows up in), the key of the scenery drawn, and the texels the
    // characters' depths were drawn into (kept for its capacity).
    struct CShadowCache {
        bool m_valid = false;
        float m_window[4]{};
        std::uint64_t m_sceneryKey = 0;
        std::vector<CPixelRect> m_charactersRects;  // one for each character drawn
        std::uint64_t m_redraws = 0;  // frames that drew the whole scenery
    } m_shadowCache;
    std::array<std::unique_ptr<platform::gpu::CImage>, 2> m_backBuffers;
    std::unique_ptr<platform::gpu::CImage> m_colorTarget, m_character0Target, m_character1Target, m_shadowTarget,
        m_overlayTarget;
    std::unique_ptr<CDescriptorAllocator> m_descriptors = std::make_unique<CDescriptorAllocator>();
    std::unique_ptr<platform::gpu::CBuffer> m_frameConstantBuffer;
    std::uint8_t* m_frameConstantsMapped = nullptr;
    std::unique_ptr<platform::gpu::CBuffer> m_quadBuffer;
    std::array<std::vector<std::uint32_t>, PIPELINE_COUNT> m_vertexShaders, m_pixelShaders;
    std::array<std::unique_ptr<platform::gpu::CPipeline>, PIPELINE_COUNT> m_pipelines;  // pipeline k+1 at k
    // Variants of the scenery, shadow and character pipelines, by the bits
    // below: with the cut-out test (a material texture with texels below half
    // alpha), with skinning (an object with bones). Both bits set is the
    // pipeline itself, in m_pipelines.
    static constexpr unsigned CUTOUTS_VARIANT = 1, SKINNED_VARIANT = 2, DRAW_VARIANTS = 4;
    static constexpr unsigned SILHOUETTE_BOUND = 4;  // in m_boundVariant: a silhouette variant is bound
    std::array<std::array<std::unique_ptr<platform::gpu::CPipeline>, DRAW_VARIANTS - 1>, PIPELINE_COUNT> m_drawVariants;
    // The character pipeline's silhouette variants, by the same bits (all
    // four): drawn behind the scenery only, in the object's flat tint.
    std::array<std::unique_ptr<platform::gpu::CPipeline>, DRAW_VARIANTS> m_silhouetteVariants;
    bool m_drawSilhouette = false;  // the draws go through the silhouette variants
    // Pipeline 2 specialised to leave out what holds only its clear value,
    // which the composite would leave without effect: bit 0 set samples the
    // character targets (a frame in which a character was drawn), bit 1 the
    // overlay (made with the overlay).
    static constexpr unsigned COMPOSITE_CHARACTERS = 1, COMPOSITE_OVERLAY = 2;
    std::array<std::unique_ptr<platform::gpu::CPipeline>, 4> m_compositeVariants;
    std::unique_ptr<platform::gpu::CBuffer> m_constantRing;  // the ring's first chunk
    std::vector<std::unique_ptr<platform::gpu::CBuffer>> m_ringChunks;  // the further chunks, as frames needed them
    std::size_t m_ringChunk = 0;  // the chunk in use this frame: 0 the first, k m_ringChunks[k - 1]
    std::size_t m_ringUsed = 0;   // bytes of it taken this frame
    // Host copies of the presented pictures, one per back buffer, so that a
    // frame can be copied while the next one is drawn.
    std::array<std::unique_ptr<platform::gpu::CBuffer>, 2> m_readbacks;
    std::unique_ptr<platform::gpu::CImage> m_plainTexture;  // white; takes no slot
    std::int32_t m_renderWidth = 0, m_renderHeight = 0;
    CRenderSizes m_sizes;  // the layout of the targets (sizes and formats)

    bool m_inFrame = false;
    bool m_passOpen = false;
    bool m_pipelineBound = false;
    Pipeline m_boundPipeline = Pipeline::Scenery;  // the pass's, while m_pipelineBound
    unsigned m_boundVariant = DRAW_VARIANTS - 1;    // which of its variants is bound
    bool m_materialCutouts = false;                // the bound material texture has cut-outs
    bool m_drawSkinned = true;                     // the object drawn has bones (SetSkinned)
    bool m_presentedOnce = false;
    bool m_warmingUp = false;  // the warm-up frame is submitted and not yet waited for
    bool m_targetSlotsMade = false;
    int m_targetSetsMade = 0;  // how often the targets were made (for the tests)
    bool m_overlapFrames = false;
    // The frame submitted and not yet waited for: its back buffer, whether it
    // copies a picture, and the picture's size.
    bool m_frameInFlight = false, m_inFlightHasPicture = false;
    std::uint64_t m_inFlightIndex = 0;
    std::int32_t m_inFlightWidth = 0, m_inFlightHeight = 0;
    // The newest finished picture: in which host copy, its size, and whether
    // it has not been read yet.
    std::uint64_t m_pictureIndex = 0;
    std::int32_t m_pictureWidth = 0, m_pictureHeight = 0;
    bool m_pictureReady = false;
    bool m_hasTimings = false;
    CFrameTimings m_lastTimings{};
    std::unique_ptr<platform::gpu::CBuffer> m_warmUpVertices;
    // Sizing: the view's pixels (written by any thread), whether the targets
    // follow them, the controller, a held scale (0: none), the scale the
    // targets are made for and that of the frame in flight.
    std::atomic<std::int32_t> m_viewWidth{0}, m_viewHeight{0};
    bool m_followView = false;
    CResolutionController m_resolution;
    int m_heldScale = 0;
    int m_targetScale = render_size::MAX_SCALE, m_inFlightScale = render_size::MAX_SCALE;
    // A finished picture kept across a change of targets, for TakePicture.
    platform::gdi::CBitmap m_heldPicture;
    bool m_heldPictureReady = false;
    // Frame numbers: of the frame in flight, the newest finished picture, the
    // held one and the one taken last.
    std::uint64_t m_inFlightFrame = 0, m_pictureFrame = 0, m_heldFrame = 0, m_takenFrame = 0;
    bool m_anyPicture = false;  // a picture was ever finished
    // The overlay: wanted (any thread), its pipelines made, and the vertex
    // stream of the collider triangles (grown as frames need it).
    std::atomic<bool> m_overlayWanted{false};
    bool m_overlayPipelinesMade = false;
    bool m_overlayDrawn = false;  // this frame
    std::unique_ptr<platform::gpu::CBuffer> m_overlayVertices;
    enum class Pass { None, Shadow, Scenery, Characters } m_pass = Pass::None;
    bool m_shadowDrawn = false;      // this frame
    bool m_sceneryDrawn = false;     // this frame
    bool m_charactersDrawn = false;  // this frame
    CPixelRect m_charactersRect;     // this frame's: the picture's pixels the characters can cover
    // Targets known to hold nothing but their clear value (cleared, and not
    // drawn into since): clearing them again would change nothing, so their
    // passes load them instead. The content is the same as after a clear.
    bool m_shadowClean = false, m_colorClean = false, m_overlayClean = false;
};

// CRenderer: the graphics device and every GPU object that all models share,
// and the frame's passes.
//
// Use: the view creates one with InitializeForView (the targets laid out by
// the render-size policy for the view and the device, render/RenderSize.h;
// tools and tests use Initialize(width, height), the largest layout), once,
// before any model is loaded, and WarmUp. Every tick then runs
//   BeginFrame                                     (waits for the frame in flight)
//   BeginShadowPass, camera.PrepareLightConstants, draws, EndShadowPass
//   camera.PrepareSceneConstants, BeginSceneryPass, scenery draws,
//   BeginCharacterPass, character draws, EndMainPass
//   CompositeAndPresent                            (submit, flip; fence wait
//                                                   unless frames overlap)
// and the view takes the presented picture with ReadFinished (the previous
// frame's, while this one is drawn) or ReadPresented (waits). SetRenderSizes
// makes the targets anew for another size between frames.
//
// What it owns: the device (platform::gpu), one command list, two back
// buffers ("presented" by copying into host memory, one host copy each), the
// D32 depth buffer that the shadow pass and the main pass share, the colour
// and overlay targets (RGBA8), the two character targets and the shadow
// target (RGBA32F in the largest layout: picture 1920 x 1080, shadow and
// depth 3840 x 2160; compact formats and the view's size on a CPU device),
// the descriptor slot table, the 2560-byte frame constant buffer, the
// full-screen quad, the twelve shader files (shader/vs1.spv .. shader/ps6.spv,
// read from the current directory) and the six pipelines, plus a per-frame
// ring from which every draw takes its own constant regions, so that no later
// write changes what an earlier draw reads. Nothing is allocated per frame.
//
// Failure: without a usable device every call does nothing and the view
// stays black; a missing or corrupt shader file leaves its pipeline out, the
// passes that need it draw nothing, and the frame is still presented.
//
// Threads: Initialize and model building on the main thread; the frame calls
// on the frame timer's thread, under the view's scene lock.
#pragma once

#include "core/Matrix.h"
#include "platform/bitmap.h"
#include "platform/gpu.h"
#include "render/CDescriptorAllocator.h"
#include "render/RenderSize.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The full-screen quad's vertex.
struct CQuadVertex {
    float m_position[3];
    float m_normal[3];
    float m_texcoord[2];
};
static_assert(sizeof(CQuadVertex) == 32);

// The frame constant block (register b0) as the shaders read it; matrices
// are stored transposed (see CCamera).
struct CFrameConstants {
    CMatrix m_world;
    CMatrix m_view;
    CMatrix m_proj;
    CMatrix m_lightView;
    CMatrix m_lightProj;
    float m_params[16][4];   // [0] = (1, 1, 1, 0.5)
    float m_lights[16][4];   // [0] = light position, 0
    float m_reserved[4];
    float m_screen[4];       // width, height, 0, 0
};
static_assert(sizeof(CFrameConstants) == 864, "the frame block is 864 bytes");

class CRenderer {
public:
    static constexpr int PIPELINE_COUNT = 6;
    static constexpr std::size_t FRAME_CONSTANT_BUFFER_BYTES = 2560;
    // The shadow pass's frame block lies at 0, the main pass's at this offset.
    static constexpr std::size_t FRAME_BLOCK_STRIDE = 1024;
    enum FrameBlock { SHADOW_BLOCK = 0, MAIN_BLOCK = 1 };
    // Per-draw constant regions of one frame.
    static constexpr std::size_t CONSTANT_RING_BYTES = 16u << 20;

    std::unique_ptr<platform::gpu::CDevice> m_device;
    std::unique_ptr<platform::gpu::CCommandList> m_commandList;
    std::uint64_t m_fenceValue = 1;       // frames submitted + 1
    std::uint64_t m_backBufferIndex = 0;  // the back buffer drawn next
    float m_depthClear = 1.0f;
    std::array<float, 4> m_colorClear{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> m_overlayClear{0, 0, 0, 0};
    std::array<float, 4> m_floatClear{0, 0, 0, 0};
    std::array<float, 4> m_backBufferClear{0.2f, 0.2f, 0.2f, 1.0f};
    std::uint64_t m_colorSrvSlot = 0, m_character0SrvSlot = 0, m_character1SrvSlot = 0, m_shadowSrvSlot = 0,
                  m_overlaySrvSlot = 0, m_frameConstantSlot = 0;
    std::unique_ptr<platform::gpu::CImage> m_depthBuffer;
    std::array<std::unique_ptr<platform::gpu::CImage>, 2> m_backBuffers;
    std::unique_ptr<platform::gpu::CImage> m_colorTarget, m_character0Target, m_character1Target, m_shadowTarget,
        m_overlayTarget;
    std::unique_ptr<CDescriptorAllocator> m_descriptors;
    std::unique_ptr<platform::gpu::CBuffer> m_frameConstantBuffer;
    CFrameConstants m_frameConstants{};
    std::uint8_t* m_frameConstantsMapped = nullptr;
    std::unique_ptr<platform::gpu::CBuffer> m_quadBuffer;
    std::array<std::vector<std::uint32_t>, PIPELINE_COUNT> m_vertexShaders, m_pixelShaders;
    std::array<std::unique_ptr<platform::gpu::CPipeline>, PIPELINE_COUNT> m_pipelines;  // pipeline k+1 at k
    // Pipeline 2 specialised for frames in which nothing was drawn into the
    // character targets and/or the overlay (they then hold their clear
    // values, which the composite would leave without effect): index
    // characters drawn + 2 x overlay drawn; index 3 is m_pipelines[1] itself.
    std::array<std::unique_ptr<platform::gpu::CPipeline>, 3> m_compositeVariants;
    std::unique_ptr<platform::gpu::CBuffer> m_constantRing;
    std::size_t m_ringUsed = 0;
    // Host copies of the presented pictures, one per back buffer, so that a
    // frame can be copied while the next one is drawn.
    std::array<std::unique_ptr<platform::gpu::CBuffer>, 2> m_readbacks;
    std::unique_ptr<platform::gpu::CImage> m_plainTexture;  // white; takes no slot
    std::int32_t m_renderWidth = 0, m_renderHeight = 0;
    CRenderSizes m_sizes;  // the layout of the targets (sizes and formats)

    CRenderer() = default;
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Creates everything in a fixed order (slots 0..5 as above), with the
    // largest layout for a width x height picture (FullRenderSizes). False
    // when there is no device or its binding layout cannot be made; the
    // program then runs without pictures.
    bool Initialize(std::int32_t width, std::int32_t height);
    // The same for a view of viewWidth x viewHeight pixels: the targets as the
    // render-size policy lays them out for the device found (RenderSize.h).
    bool InitializeForView(std::int32_t viewWidth, std::int32_t viewHeight);
    DeviceKind Kind() const;
    // Submits, without waiting, a frame that draws one empty triangle with
    // every pipeline in every pass, bound as a real frame binds them. A CPU
    // device builds its machine code for each pipeline and state at the first
    // draw that uses them, which makes the first real frame take seconds; this
    // lets that work run while the caller goes on starting up. The next frame
    // waits for it. Nothing is presented and the frame count stays.
    void WarmUp();
    bool HasDevice() const { return m_device != nullptr && m_commandList != nullptr; }

    // The frame, in this order (see the header comment).
    void BeginFrame();
    void BeginShadowPass();
    void EndShadowPass();
    void BeginSceneryPass();
    void BeginCharacterPass();
    void EndMainPass();
    // Composites into the back buffer, copies it to host memory, submits,
    // and moves to the other back buffer; then waits for the fence, unless
    // frames overlap (SetFramesInFlight), when the next frame's begin waits.
    void CompositeAndPresent();
    // The last presented picture, top row first, as 0xAARRGGBB pixels, into
    // image (resized only when its size differs), waiting for the frame in
    // flight. False before the first frame.
    bool ReadPresented(platform::gdi::CBitmap& image);
    // The newest finished picture not read yet, without waiting: with frames
    // in flight, the previous frame's while the device draws the current one.
    bool ReadFinished(platform::gdi::CBitmap& image);
    // Whether a frame may stay in flight after CompositeAndPresent (the view:
    // its picture is read in the next tick, and the next tick's logic runs
    // while the device draws), or is waited for at once (the default).
    void SetFramesInFlight(bool overlap) { m_overlapFrames = overlap; }
    // Waits for the frame in flight, if any, and keeps its timings and picture.
    void FinishFrame();
    // Makes the targets, back buffers and host copies anew for these sizes
    // (the formats stay the device's) when they differ from the present ones,
    // keeping their descriptor slots. Waits for the device first. False
    // without a device, inside a frame, for empty sizes, or when memory for
    // a target could not be had.
    bool SetRenderSizes(const CRenderSizes& sizes);
    const CRenderSizes& Sizes() const { return m_sizes; }

    // Where the GPU's time of the last finished frame went, in ms: shadow
    // pass, main pass (scenery and characters), composite, copy to host
    // memory. False where the device cannot tell.
    struct CFrameTimings {
        double m_shadow, m_main, m_composite, m_readback;
    };
    bool LastFrameTimings(CFrameTimings* timings) const;

    // Draw support for models: whether a pass with a pipeline is open; the
    // command list; a fresh constant region of this frame (nullptr when the
    // ring is full, and the draw is then left out) bound to register b<reg>.
    bool CanDraw() const { return m_passOpen && m_pipelineBound; }
    platform::gpu::CCommandList& Commands() { return *m_commandList; }
    // Draws indices of the bound buffers in the open pass.
    void DrawIndexed(std::uint32_t indexCount);
    std::uint8_t* BindConstants(int reg, std::size_t size);
    // Binds the view in slot to texture register t<reg>.
    void BindTextureSlot(int reg, std::uint64_t slot);
    // Binds a 1 x 1 opaque white texture: materials without a texture.
    void BindPlainTexture(int reg);
    // Copies m_frameConstants into the pass's block and binds it to b0.
    void WriteFrameBlock(FrameBlock block);

private:
    bool Start(const CRenderSizes* fixed, std::int32_t viewWidth, std::int32_t viewHeight);
    void CreateTargets();
    void ReleaseTargets();
    void CopyPicture(platform::gdi::CBitmap& image);
    void LoadShadersAndPipelines();
    void CreateTargetView(const platform::gpu::CImage& target, std::uint64_t* slot);
    void BindPipeline(int number);
    void ClearOverlay();
    // The pass's load operation for a target, and whether its old content is kept.
    static platform::gpu::LoadOp LoadFor(bool clean) {
        return clean ? platform::gpu::LoadOp::Load : platform::gpu::LoadOp::Clear;
    }

    bool m_inFrame = false;
    bool m_passOpen = false;
    bool m_pipelineBound = false;
    bool m_presentedOnce = false;
    bool m_warmingUp = false;  // the warm-up frame is submitted and not yet waited for
    bool m_targetSlotsMade = false;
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
    enum class Pass { None, Shadow, Scenery, Characters } m_pass = Pass::None;
    bool m_shadowDrawn = false;      // this frame
    bool m_sceneryDrawn = false;     // this frame
    bool m_charactersDrawn = false;  // this frame
    bool m_overlayDrawn = false;     // this frame; no pass of the game draws there
    // Targets known to hold nothing but their clear value (cleared, and not
    // drawn into since): clearing them again would change nothing, so their
    // passes load them instead. The content is the same as after a clear.
    bool m_shadowClean = false, m_colorClean = false, m_charactersClean = false, m_overlayClean = false;
};

// platform::gpu: the graphics device, off-screen, on Vulkan.
//
// What it offers is the small set of services the renderer needs and nothing
// more; no Vulkan type appears in this header.
// - OpenDevice picks the device: the first GPU with a graphics queue, discrete
//   before integrated (then any other kind), else a CPU device (Mesa
//   lavapipe). QR_GPU_DEVICE=cpu in the environment forces the CPU device,
//   QR_GPU_DEVICE=none acts as a machine without any.
//   No usable device at all gives nullptr: the caller runs without pictures.
// - Buffers live in host-visible memory and stay mapped for their life.
// - Images are 2D with one mip: textures written directly from the CPU, and
//   render targets (colour or depth) that passes draw into and shaders sample.
// - Pipelines are built from SPIR-V words, a vertex layout and fixed states.
//   Every pipeline shares one binding layout: uniform registers b0..b4 and
//   texture registers t0..t5, all sampled through one linear, wrapping sampler.
// - One CCommandList records a frame: passes with load/store operations,
//   explicit transitions between target and sampled use, draws, copies to
//   host memory; Submit sends it with a fence and Wait waits for that fence.
//
// Clip space: depth 0..1 and y up (the viewport is flipped), so that
// transforms written for a y-up clip space draw the right way up.
//
// Validation: when the Khronos validation layer is active (VK_INSTANCE_LAYERS)
// every error or warning it reports is counted (ValidationMessageCount) and
// printed to stderr, so tests can fail on them.
//
// Threads: a device and everything made from it may be used from one thread
// at a time; the caller serialises (the view's scene lock does). Objects must
// be destroyed before the device that made them.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform::gpu {

namespace detail {
struct CDeviceState;
struct CBufferState;
struct CImageState;
struct CPipelineState;
struct CCommandState;
}  // namespace detail

// RGBA16F and R32F: float targets at a quarter and an eighth of RGBA32F's
// bytes, for data that needs no more precision (a normal and a depth; one depth).
enum class Format : std::uint8_t { RGBA8, BGRA8, RGBA32F, D32, RGBA16F, R32F };
// Bytes per pixel of a format.
std::uint32_t BytesPerPixel(Format format);

enum class BufferUse : std::uint8_t { Vertex, Index, Uniform, Readback };

// How an image is used next; Transition moves it there.
enum class ImageUse : std::uint8_t { Target, Sampled, CopySource };

enum class AttributeFormat : std::uint8_t { Float2, Float3, Float4 };
struct CVertexAttribute {
    AttributeFormat m_format;
    std::uint32_t m_offset;
};

enum class Topology : std::uint8_t { TriangleList, TriangleStrip };

// Register numbers of the shared binding layout.
constexpr int UNIFORM_REGISTERS = 5;          // b0..b4
constexpr int TEXTURE_REGISTERS = 6;          // t0..t5 (t1 is declared but never bound)
// The register whose sampler neither filters (its shaders gather texels, so
// it may hold a depth target, which a CPU device cannot filter) nor wraps
// round at the edges (its texels end there).
constexpr int UNFILTERED_REGISTER = 2;
constexpr int MAX_COLOR_TARGETS = 2;
constexpr int MAX_VERTEX_ATTRIBUTES = 12;
constexpr std::uint32_t MAX_TIMESTAMPS = 8;

struct CPipelineDesc {
    std::span<const std::uint32_t> m_vertexCode;    // SPIR-V words, entry point "main"
    std::span<const std::uint32_t> m_fragmentCode;
    std::uint32_t m_vertexStride = 0;
    std::array<CVertexAttribute, MAX_VERTEX_ATTRIBUTES> m_attributes{};
    std::uint32_t m_attributeCount = 0;  // location i reads m_attributes[i]
    Topology m_topology = Topology::TriangleList;
    std::array<Format, MAX_COLOR_TARGETS> m_colorFormats{};
    std::uint32_t m_colorCount = 1;
    // Source alpha over the destination (src a, 1 - src a; alpha one, zero).
    // Off where the shaders write opaque pixels: same result, less work.
    bool m_blend = false;
    bool m_hasDepth = true;   // a D32 depth target is attached to the passes it draws in
    bool m_depthTest = true;  // less-than test with depth writes
    // With m_depthTest: the test passes where the fragment lies behind what
    // the depth target holds (greater-than), and writes no depth.
    bool m_depthBehind = false;
    // Values of the shaders' specialisation constants 0, 1, ... (32-bit each,
    // booleans as 0 or 1), for both stages.
    std::array<std::uint32_t, 4> m_constants{};
    std::uint32_t m_constantCount = 0;
};

class CDevice;

class CBuffer {
public:
    ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    std::uint8_t* Mapped() const;
    std::size_t Size() const;
    detail::CBufferState& State() const { return *m_state; }

private:
    friend class CDevice;
    explicit CBuffer(std::unique_ptr<detail::CBufferState> state);
    std::unique_ptr<detail::CBufferState> m_state;
};

class CImage {
public:
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    std::uint32_t Width() const;
    std::uint32_t Height() const;
    Format GetFormat() const;
    ImageUse CurrentUse() const;
    // Textures only: writes every pixel, rows of Width() x BytesPerPixel bytes,
    // row 0 first. False when the size does not match.
    bool Write(std::span<const std::uint8_t> pixels);
    // Textures only: reads every pixel back the same way. False when the size
    // does not match.
    bool Read(std::span<std::uint8_t> pixels) const;
    detail::CImageState& State() const { return *m_state; }

private:
    friend class CDevice;
    explicit CImage(std::unique_ptr<detail::CImageState> state);
    std::unique_ptr<detail::CImageState> m_state;
};

class CPipeline {
public:
    ~CPipeline();
    CPipeline(const CPipeline&) = delete;
    CPipeline& operator=(const CPipeline&) = delete;
    detail::CPipelineState& State() const { return *m_state; }

private:
    friend class CDevice;
    explicit CPipeline(std::unique_ptr<detail::CPipelineState> state);
    std::unique_ptr<detail::CPipelineState> m_state;
};

// ClearUndrawn: after the pass, every texel that no draw of the pass wrote
// holds the clear colour, the others what was drawn: the same content as
// Clear, for passes whose depth target is cleared to 1.0 by the same pass.
// The CPU device then fills only the undrawn texels at the end of the pass
// (where the depth still equals 1.0) instead of clearing everything first.
enum class LoadOp : std::uint8_t { Load, Clear, DontCare, ClearUndrawn };

struct CColorAttachment {
    CImage* m_image = nullptr;
    LoadOp m_load = LoadOp::Clear;
    std::array<float, 4> m_clear{};
    bool m_store = true;  // false: the content is not needed after the pass
};

struct CPassDesc {
    std::array<CColorAttachment, MAX_COLOR_TARGETS> m_colors{};
    std::uint32_t m_colorCount = 1;
    CImage* m_depth = nullptr;
    LoadOp m_depthLoad = LoadOp::Clear;
    float m_depthClear = 1.0f;
    bool m_depthStore = false;
    std::uint32_t m_width = 0, m_height = 0;  // the pass's size: its viewport, from (0, 0)
    // The render area within it, where the attachments are loaded, cleared,
    // drawn into and stored; the rest keeps what it held. No width or no
    // height: all of the pass.
    std::uint32_t m_areaX = 0, m_areaY = 0, m_areaWidth = 0, m_areaHeight = 0;
};

class CCommandList {
public:
    ~CCommandList();
    CCommandList(const CCommandList&) = delete;
    CCommandList& operator=(const CCommandList&) = delete;

    // Starts recording; the previous submission must have been waited for.
    void Begin();
    // Moves image to a new use; nothing when it is already there. With
    // keepContent false the old content may be dropped (it is about to be cleared).
    void Transition(CImage& image, ImageUse use, bool keepContent = true);
    void BeginPass(const CPassDesc& pass);
    void EndPass();
    // Viewport (0, 0, width, height), depth 0..1, y up; scissor the same, or
    // the open pass's render area.
    void SetViewport(std::uint32_t width, std::uint32_t height);
    // Limits the next draws to a rectangle of the pass's render area (row 0
    // at the top); SetViewport, or a pass's begin, lifts the limit again.
    void SetScissor(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    // Inside a pass: sets a rectangle of every attachment of the pass to its
    // clear value (the colours' m_clear, the depth's m_depthClear).
    void ClearRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    void BindPipeline(const CPipeline& pipeline);
    // Uniform register b<reg> reads size bytes of buffer at offset (offset a
    // multiple of CDevice::UniformAlignment).
    void SetUniform(int reg, const CBuffer& buffer, std::size_t offset, std::size_t size);
    // Texture register t<reg> samples image (a texture, or a target in Sampled use).
    void SetTexture(int reg, const CImage& image);
    void SetVertexBuffer(const CBuffer& buffer, std::size_t offset = 0);
    void SetIndexBuffer(const CBuffer& buffer, std::size_t offset = 0);  // 32-bit indices
    void Draw(std::uint32_t vertexCount);
    void DrawIndexed(std::uint32_t indexCount);
    // Copies a rectangle (row 0 at the top) of the image into the same place
    // of buffer, which holds the image's pixels that way, in rows of
    // rowPixels; the rest of buffer keeps what it had
    // (a copy recorded before it, say). Nothing is copied when buffer is too
    // small for the rectangle's place.
    void CopyRectToBuffer(const CImage& image, CBuffer& buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t height, std::uint32_t rowPixels);
    // Records the time at which the GPU has finished everything recorded
    // before, into mark 0..MAX_TIMESTAMPS-1 (for profiling; nothing where the
    // device has no timestamps).
    void Timestamp(std::uint32_t mark);
    // After Wait: nanoseconds between mark 0 and each mark; false when the
    // device has no timestamps or a mark was not written this frame.
    bool ReadTimestamps(std::span<std::uint64_t> nanoseconds);
    // Ends recording and submits with the frame fence.
    void Submit();
    // Waits for the last submission; false when the device was lost.
    bool Wait();
    // Waits at most timeout for the last submission; true when it has
    // finished (or was lost, or there is none), so that Wait returns at once.
    bool Finished(std::chrono::nanoseconds timeout);
    detail::CCommandState& State() const { return *m_state; }

private:
    friend class CDevice;
    explicit CCommandList(std::unique_ptr<detail::CCommandState> state);
    std::unique_ptr<detail::CCommandState> m_state;
};

struct CDeviceInfo {
    std::string m_name;
    bool m_isCpu = false;
    std::uint32_t m_uniformAlignment = 256;   // of uniform offsets
    std::uint32_t m_maxUniformRange = 65536;  // bytes one uniform register may read
};

class CDevice {
public:
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    const CDeviceInfo& Info() const;

    // nullptr when the memory cannot be had.
    std::unique_ptr<CBuffer> CreateBuffer(std::size_t size, BufferUse use);
    // A texture the CPU writes (BGRA8 or RGBA8), sampled by shaders.
    std::unique_ptr<CImage> CreateTexture(std::uint32_t width, std::uint32_t height, Format format);
    // A colour or depth (D32) target; colour targets may also be sampled and copied.
    std::unique_ptr<CImage> CreateTarget(std::uint32_t width, std::uint32_t height, Format format);
    // nullptr when the code is not usable SPIR-V or the device refuses.
    std::unique_ptr<CPipeline> CreatePipeline(const CPipelineDesc& desc);
    std::unique_ptr<CCommandList> CreateCommandList();
    void WaitIdle();
    // Keeps the pipelines built so far for the next run: the driver's
    // pipeline cache goes to a file under the user's cache directory
    // ($XDG_CACHE_HOME/quellaret, else ~/.cache/quellaret), read back when a
    // device of the same driver opens. Nothing when it holds nothing new.
    void SavePipelineCache();

    detail::CDeviceState& State() const { return *m_state; }

private:
    friend std::unique_ptr<CDevice> OpenDevice();
    explicit CDevice(std::unique_ptr<detail::CDeviceState> state);
    std::unique_ptr<detail::CDeviceState> m_state;
};

// Opens the device as described above; nullptr when there is none.
std::unique_ptr<CDevice> OpenDevice();

// Validation errors and warnings reported in this process so far, by any
// device, including while devices are destroyed.
std::uint32_t ValidationMessageCount();

// Whether words look like a complete SPIR-V module: magic number, whole
// instructions to the end, an entry point, and a last instruction that ends
// a function. Guards the driver against truncated or foreign files.
bool IsPlausibleSpirv(std::span<const std::uint32_t> words);

}  // namespace platform::gpu

#include "render/CRenderer.h"

#include "render/CSkinnedVertex.h"

#include "platform/base/encoding.h"
#include "platform/base/fs.h"
#include "platform/base/heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gpu = platform::gpu;

namespace {

const CQuadVertex QUAD_VERTICES[4] = {
    {{-1.0f, 1.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f}},
    {{1.0f, 1.0f, 0.0f}, {0, 0, 0}, {1.0f, 0.0f}},
    {{-1.0f, -1.0f, 0.0f}, {0, 0, 0}, {0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f}},
};

enum class VertexKind { Skinned, Collider, Quad };

// The vertex formats: CSkinnedVertex (112 bytes), the collider vertex (88)
// and CQuadVertex (32), every element packed in order.
void DescribeVertices(VertexKind kind, gpu::CPipelineDesc& desc) {
    std::uint32_t count = 0, offset = 0;
    auto add = [&](gpu::AttributeFormat format, std::uint32_t bytes) {
        desc.m_attributes[count++] = gpu::CVertexAttribute{format, offset};
        offset += bytes;
    };
    add(gpu::AttributeFormat::Float3, 12);  // position
    add(gpu::AttributeFormat::Float3, 12);  // normal
    if (kind == VertexKind::Skinned) {
        add(gpu::AttributeFormat::Float4, 16);  // colour
        add(gpu::AttributeFormat::Float2, 8);   // texture coordinate
    }
    if (kind == VertexKind::Quad) add(gpu::AttributeFormat::Float2, 8);
    else
        for (int pair = 0; pair < 8; ++pair) add(gpu::AttributeFormat::Float2, 8);  // bone index, weight
    desc.m_attributeCount = count;
    desc.m_vertexStride = offset;
}

// Whether any texel of BGRA8 pixels is below half alpha: the passes cut
// those out, which costs them the early depth test.
bool HasCutouts(std::span<const std::uint8_t> pixels) {
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] < 128) return true;
    return false;
}

// The pipelines that draw models get variants without the cut-out test (for
// materials that have no texel below half alpha, most of them: the device
// can then test depth before shading) and without skinning (for objects
// without bones): specialised constants 0 (CUTOUTS) and 1 (SKINNED).
bool HasDrawVariants(CRenderer::Pipeline pipeline) {
    using Pipeline = CRenderer::Pipeline;
    return pipeline == Pipeline::Scenery || pipeline == Pipeline::Shadow || pipeline == Pipeline::Characters;
}

struct CPipelineRow {
    VertexKind m_vertices;
    std::uint32_t m_targets;
    gpu::Format m_format;  // of every target, in the largest layout
    gpu::Topology m_topology;
    bool m_hasDepth;
    bool m_blend;
};

// The formats a pipeline draws into: the row's (the colour target, like the
// back buffers, in the window's own pixel order, BGRA8, so that its pixels
// go to the window as they are), the composite's back buffers, and with compact
// formats the smaller ones of the character pass (RGBA8 colour, RGBA16F
// normal and depth); the compact shadow pass writes depth alone.
std::array<gpu::Format, gpu::MAX_COLOR_TARGETS> TargetFormats(CRenderer::Pipeline pipeline, const CPipelineRow& row,
                                                              bool compact) {
    using Pipeline = CRenderer::Pipeline;
    if (pipeline == Pipeline::Composite) return {gpu::Format::BGRA8, gpu::Format::BGRA8};
    if (compact && pipeline == Pipeline::Characters) return {gpu::Format::RGBA8, gpu::Format::RGBA16F};
    return {row.m_format, row.m_format};
}

// Pipelines 1..6. Blending is on where shaders write translucent pixels (the
// two overlay pipelines); elsewhere every pixel is written opaque, where
// source-alpha blending would give the same result at a higher cost. The
// composite covers the whole back buffer with a quad at depth 0 against a
// cleared 1.0, where a depth test cannot fail, so it runs without depth.
const CPipelineRow PIPELINE_ROWS[CRenderer::PIPELINE_COUNT] = {
    {VertexKind::Skinned, 1, gpu::Format::BGRA8, gpu::Topology::TriangleList, true, false},
    {VertexKind::Quad, 1, gpu::Format::RGBA8, gpu::Topology::TriangleStrip, false, false},
    {VertexKind::Quad, 1, gpu::Format::RGBA8, gpu::Topology::TriangleStrip, false, true},
    {VertexKind::Collider, 1, gpu::Format::RGBA8, gpu::Topology::TriangleList, true, true},
    {VertexKind::Skinned, 1, gpu::Format::RGBA32F, gpu::Topology::TriangleList, true, false},
    {VertexKind::Skinned, 2, gpu::Format::RGBA32F, gpu::Topology::TriangleList, true, false},
};

// The whole file as SPIR-V words; empty when it is missing or not whole words.
std::vector<std::uint32_t> ReadShaderFile(const char* path) {
    std::vector<std::uint32_t> words;
    platform::fs::CFile file = platform::fs::OpenForRead(platform::encoding::Utf8ToUtf16(path));
    if (!file) return words;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() % 4 != 0) return words;
    words.resize(bytes.size() / 4);
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

}  // namespace

CRenderer::~CRenderer() {
    if (m_device) m_device->WaitIdle();
    // GPU objects go before the device that made them.
    m_pipelines = {};
    m_drawVariants = {};
    m_silhouetteVariants = {};
    m_compositeVariants = {};
    m_commandList.reset();
    m_warmUpVertices.reset();
    m_overlayVertices.reset();
    m_readbacks = {};
    m_plainTexture.reset();
    m_constantRing.reset();
    m_ringChunks.clear();
    m_quadBuffer.reset();
    m_frameConstantBuffer.reset();
    m_colorTarget.reset();
    m_character0Target.reset();
    m_character1Target.reset();
    m_shadowTarget.reset();
    m_overlayTarget.reset();
    m_depthBuffer.reset();
    m_shadowDepth.reset();
    m_backBuffers = {};
    m_device.reset();
}

bool CRenderer::Initialize(std::int32_t width, std::int32_t height) {
    CRenderSizes sizes = FullRenderSizes(width, height);
    m_renderWidth = width;
    m_renderHeight = height;
    return Start(&sizes, width, height);
}

bool CRenderer::InitializeForView(std::int32_t viewWidth, std::int32_t viewHeight) {
    SetViewSize(viewWidth, viewHeight);
    m_followView = true;
    return Start(nullptr, viewWidth, viewHeight);
}

DeviceKind CRenderer::Kind() const {
    return m_device && m_device->Info().m_isCpu ? DeviceKind::Cpu : DeviceKind::Hardware;
}

// fixed: the layout to use; nullptr: the policy's for the view and the device.
bool CRenderer::Start(const CRenderSizes* fixed, std::int32_t viewWidth, std::int32_t viewHeight) {
    m_device = gpu::OpenDevice();
    if (m_device) m_sizes = fixed ? *fixed : ChooseRenderSizes(viewWidth, viewHeight, Kind(), render_size::MAX_SCALE);
    if (!m_device || m_sizes.IsEmpty()) {
        m_device.reset();
        return false;
    }
    m_renderWidth = m_sizes.m_width;
    m_renderHeight = m_sizes.m_height;
    m_commandList = m_device->CreateCommandList();
    m_fenceValue = 1;
    if (!m_commandList) {
        m_device.reset();
        return false;
    }
    m_backBufferIndex = 0;
    m_frameConstantBuffer = m_device->CreateBuffer(FRAME_CONSTANT_BUFFER_BYTES, gpu::BufferUse::Uniform);
    if (m_frameConstantBuffer && m_descriptors->Allocate(&m_frameConstantSlot)) {
        m_descriptors->SetBuffer(m_frameConstantSlot, *m_frameConstantBuffer, 0, FRAME_CONSTANT_BUFFER_BYTES);
        m_frameConstantsMapped = m_frameConstantBuffer->Mapped();
        std::memset(m_frameConstantsMapped, 0, FRAME_CONSTANT_BUFFER_BYTES);
    }
    m_quadBuffer = m_device->CreateBuffer(sizeof QUAD_VERTICES, gpu::BufferUse::Vertex);
    if (m_quadBuffer) std::memcpy(m_quadBuffer->Mapped(), QUAD_VERTICES, sizeof QUAD_VERTICES);
    CreateTargets();

    m_constantRing = m_device->CreateBuffer(CONSTANT_RING_BYTES, gpu::BufferUse::Uniform);
    m_plainTexture = m_device->CreateTexture(1, 1, gpu::Format::BGRA8);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    if (m_plainTexture) m_plainTexture->Write(white);
    LoadShadersAndPipelines();
    m_device->SavePipelineCache();
    return true;
}

// A target's view: in a new slot the first time, in the slot it had when the
// targets are made again for a new size.
void CRenderer::CreateTargetView(const gpu::CImage& target, std::uint64_t* slot) {
    if (m_targetSlotsMade || m_descriptors->Allocate(slot)) m_descriptors->SetImage(*slot, target);
}

// Everything whose size follows m_sizes (made at the targets' size, its
// room): back buffers, depth buffers, the targets (with their views, slots
// 1..5 the first time; slot 5 holds the shadow map) and the host copies.
void CRenderer::CreateTargets() {
    auto w = static_cast<std::uint32_t>(m_sizes.TargetWidth()), h = static_cast<std::uint32_t>(m_sizes.TargetHeight());
    auto shadowWidth = static_cast<std::uint32_t>(m_sizes.ShadowTargetWidth());
    auto shadowHeight = static_cast<std::uint32_t>(m_sizes.ShadowTargetHeight());
    bool compact = m_sizes.m_compactFormats;
    ++m_targetSetsMade;
    // BGRA8 back buffers: the host copy is already the window's 0xAARRGGBB words.
    for (auto& buffer : m_backBuffers) buffer = m_device->CreateTarget(w, h, gpu::Format::BGRA8);
    // The shadow pass keeps its own depth between frames (the scenery's
    // depths, also in the shadow target where there is one); the main
    // pass's is the picture's size.
    m_depthBuffer = m_device->CreateTarget(w, h, gpu::Format::D32);
    m_shadowDepth = m_device->CreateTarget(shadowWidth, shadowHeight, gpu::Format::D32);
    m_shadowCache.m_valid = false;
    for (auto& readback : m_readbacks)
        readback = m_device->CreateBuffer(static_cast<std::size_t>(w) * h * 4, gpu::BufferUse::Readback);
    m_colorTarget = m_device->CreateTarget(w, h, gpu::Format::BGRA8);
    if (m_colorTarget) CreateTargetView(*m_colorTarget, &m_colorSrvSlot);
    // Slot 2 is the overlay's whether or not it is on; its target only while it is.
    if (!m_targetSlotsMade) m_descriptors->Allocate(&m_overlaySrvSlot);
    if (m_overlayPipelinesMade) CreateOverlayTarget();
    m_character0Target = m_device->CreateTarget(w, h, compact ? gpu::Format::RGBA8 : gpu::Format::RGBA32F);
    m_character1Target = m_device->CreateTarget(w, h, compact ? gpu::Format::RGBA16F : gpu::Format::RGBA32F);
    if (m_character0Target) CreateTargetView(*m_character0Target, &m_character0SrvSlot);
    if (m_character1Target) CreateTargetView(*m_character1Target, &m_character1SrvSlot);
    // With compact formats the lookups read the shadow pass's depth itself;
    // otherwise its colour target, which holds the same depths.
    if (!compact) m_shadowTarget = m_device->CreateTarget(shadowWidth, shadowHeight, gpu::Format::RGBA32F);
    if (const gpu::CImage* shadowMap = ShadowMap()) CreateTargetView(*shadowMap, &m_shadowSrvSlot);
    m_targetSlotsMade = true;
}

void CRenderer::ReleaseTargets() {
    m_colorTarget.reset();
    m_overlayTarget.reset();
    m_character0Target.reset();
    m_character1Target.reset();
    m_shadowTarget.reset();
    m_depthBuffer.reset();
    m_shadowDepth.reset();
    m_backBuffers = {};
    m_readbacks = {};
}

bool CRenderer::SetRenderSizes(const CRenderSizes& requested) {
    if (!HasDevice() || m_inFrame || requested.IsEmpty()) return false;
    CRenderSizes sizes = requested;
    sizes.m_compactFormats = m_sizes.m_compactFormats;  // the formats belong to the device
    if (sizes == m_sizes) return true;
    // A larger corner of the present targets only moves the drawn corner:
    // nothing is made or waited for, and the frame in flight and the last
    // picture keep their own size.
    if (sizes.GrowsWithin(m_sizes) && TargetsMade()) {
        TakeSizes(sizes);
        return true;
    }
    // Nothing may still read the old targets; the old ones go before the new
    // ones are made, so that memory never holds both.
    FinishFrame();
    // The warm-up frame is waited for through its fence, which the next
    // submission needs reset (a device wait alone leaves it signalled).
    if (m_warmingUp) m_commandList->Wait();
    m_warmingUp = false;
    m_device->WaitIdle();
    ReleaseTargets();
    // What the larger frames' working memory left free in the heap goes back
    // too, so that the resident size is that of the frames from now on.
    platform::heap::GiveBackFreeMemory();
    TakeSizes(sizes);
    CreateTargets();
    // New targets hold nothing yet; the last picture is the window's until the next frame.
    m_presentedOnce = m_pictureReady = false;
    return TargetsMade();
}

// The sizes drawn at from the next frame on. No target counts as clean any
// more (new ones hold nothing yet; in the same ones what lies outside the new
// corner is stale), and at another shadow size the shadow cache's texels no
// longer match the grid.
void CRenderer::TakeSizes(const CRenderSizes& sizes) {
    if (sizes.m_shadowWidth != m_sizes.m_shadowWidth || sizes.m_shadowHeight != m_sizes.m_shadowHeight)
        m_shadowCache.m_valid = false;
    m_sizes = sizes;
    m_renderWidth = sizes.m_width;
    m_renderHeight = sizes.m_height;
    m_shadowClean = m_colorClean = m_overlayClean = false;
}

bool CRenderer::TargetsMade() const {
    return m_colorTarget && (m_shadowTarget || m_sizes.m_compactFormats) && m_character0Target && m_character1Target &&
           (m_overlayTarget || !m_overlayPipelinesMade) && m_depthBuffer && m_shadowDepth && m_backBuffers[0] &&
           m_backBuffers[1] && m_readbacks[0] && m_readbacks[1];
}

void CRenderer::LoadShadersAndPipelines() {
    char path[32];
    for (int k = 0; k < PIPELINE_COUNT; ++k) {
        std::snprintf(path, sizeof path, "shader/vs%d.spv", k + 1);
        m_vertexShaders[static_cast<std::size_t>(k)] = ReadShaderFile(path);
        std::snprintf(path, sizeof path, "shader/ps%d.spv", k + 1);
        m_pixelShaders[static_cast<std::size_t>(k)] = ReadShaderFile(path);
    }
    // The overlay's pipelines are made when it is first switched on.
    for (Pipeline pipeline : {Pipeline::Scenery, Pipeline::Characters, Pipeline::Shadow, Pipeline::Composite})
        CreatePipeline(pipeline);
}

// Pipeline `pipeline` from its row and shader files, with its variants: the
// draw variants of the passes that draw models, and the composite's without
// the overlay (or, once the overlay's pipelines are made, with it).
void CRenderer::CreatePipeline(Pipeline pipeline) {
    auto k = static_cast<std::size_t>(static_cast<int>(pipeline) - 1);
    const CPipelineRow& row = PIPELINE_ROWS[k];
    gpu::CPipelineDesc desc;
    desc.m_vertexCode = m_vertexShaders[k];
    desc.m_fragmentCode = m_pixelShaders[k];
    DescribeVertices(row.m_vertices, desc);
    desc.m_topology = row.m_topology;
    desc.m_colorCount = m_sizes.m_compactFormats && pipeline == Pipeline::Shadow ? 0 : row.m_targets;
    desc.m_colorFormats = TargetFormats(pipeline, row, m_sizes.m_compactFormats);
    desc.m_hasDepth = row.m_hasDepth;
    desc.m_depthTest = row.m_hasDepth;
    desc.m_blend = row.m_blend;
    // A missing or corrupt file leaves this pipeline out; its draws are skipped.
    if (!m_pipelines[k]) m_pipelines[k] = m_device->CreatePipeline(desc);
    if (!m_pipelines[k]) return;
    desc.m_constantCount = 2;
    if (HasDrawVariants(pipeline))
        for (std::uint32_t variant = 0; variant < DRAW_VARIANTS - 1; ++variant) {
            desc.m_constants = {variant & CUTOUTS_VARIANT, (variant & SKINNED_VARIANT) ? 1u : 0u};
            m_drawVariants[k][variant] = m_device->CreatePipeline(desc);
        }
    if (pipeline == Pipeline::Characters) {
        desc.m_constantCount = 3;
        desc.m_depthBehind = true;
        for (std::uint32_t variant = 0; variant < DRAW_VARIANTS; ++variant) {
            desc.m_constants = {variant & CUTOUTS_VARIANT, (variant & SKINNED_VARIANT) ? 1u : 0u, 1u};
            m_silhouetteVariants[variant] = m_device->CreatePipeline(desc);
        }
        desc.m_depthBehind = false;
        desc.m_constantCount = 2;
    }
    if (pipeline == Pipeline::Composite)
        for (std::uint32_t variant = 0; variant < m_compositeVariants.size(); ++variant) {
            bool overlay = (variant & COMPOSITE_OVERLAY) != 0;
            if (m_compositeVariants[variant] || (overlay && !m_overlayPipelinesMade)) continue;
            desc.m_constants = {(variant & COMPOSITE_CHARACTERS) ? 1u : 0u, overlay ? 1u : 0u};
            m_compositeVariants[variant] = m_device->CreatePipeline(desc);
        }
}

const gpu::CPipeline* CRenderer::PipelineObject(Pipeline pipeline) const {
    int number = static_cast<int>(pipeline);
    if (number < 1 || number > PIPELINE_COUNT) return nullptr;
    return m_pipelines[static_cast<std::size_t>(number - 1)].get();
}

void CRenderer::WaitIdle() {
    FinishFrame();
    if (m_device) m_device->WaitIdle();
}

CGpuTexture CRenderer::CreateTexture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) {
    if (!HasDevice()) return {};
    auto texture = m_device->CreateTexture(width, height, gpu::Format::BGRA8);
    std::uint64_t slot = 0;
    if (!texture || !texture->Write(pixels) || !m_descriptors->Allocate(&slot)) return {};
    m_descriptors->SetImage(slot, *texture, HasCutouts(pixels));
    return CGpuTexture(std::move(texture), CSlotLease(m_descriptors.get(), slot));
}

namespace {

std::unique_ptr<gpu::CBuffer> Upload(gpu::CDevice* device, const void* data, std::size_t bytes, gpu::BufferUse use) {
    if (!device) return nullptr;
    auto buffer = device->CreateBuffer(bytes, use);
    if (buffer && bytes > 0) std::memcpy(buffer->Mapped(), data, bytes);
    return buffer;
}

}  // namespace

std::unique_ptr<gpu::CBuffer> CRenderer::CreateVertexBuffer(const void* data, std::size_t bytes) {
    return Upload(m_device.get(), data, bytes, gpu::BufferUse::Vertex);
}

std::unique_ptr<gpu::CBuffer> CRenderer::CreateIndexBuffer(const void* data, std::size_t bytes) {
    return Upload(m_device.get(), data, bytes, gpu::BufferUse::Index);
}

std::uint8_t* CRenderer::BindConstants(ConstantRegister reg, std::size_t size) {
    if (!m_inFrame || !m_constantRing) return nullptr;
    std::size_t alignment = m_device->Info().m_uniformAlignment;
    std::size_t offset = (m_ringUsed + alignment - 1) / alignment * alignment;
    if (offset + size > RingChunk().Size()) {
        // This chunk is full: the frame goes on in the next (made on first need).
        if (size > CONSTANT_RING_BYTES) return nullptr;
        if (m_ringChunk == m_ringChunks.size()) {
            std::unique_ptr<gpu::CBuffer> chunk = m_device->CreateBuffer(CONSTANT_RING_BYTES, gpu::BufferUse::Uniform);
            if (!chunk) return nullptr;
            m_ringChunks.push_back(std::move(chunk));
        }
        ++m_ringChunk;
        offset = 0;
    }
    m_ringUsed = offset + size;
    m_commandList->SetUniform(static_cast<int>(reg), RingChunk(), offset, size);
    return RingChunk().Mapped() + offset;
}

void CRenderer::BindTexture(TextureRegister reg, std::uint64_t slot) {
    if (!m_inFrame) return;
    BindSlotTexture(reg, slot);
    if (reg == TextureRegister::Material) m_materialCutouts = m_descriptors->Get(slot).m_cutouts;
}

void CRenderer::BindPlainTexture(TextureRegister reg) {
    if (m_inFrame && m_plainTexture) m_commandList->SetTexture(static_cast<int>(reg), *m_plainTexture);
    if (reg == TextureRegister::Material) m_materialCutouts = false;
}

void CRenderer::SetSkinned(bool skinned) { m_drawSkinned = skinned; }

void CRenderer::SetVertexBuffer(const gpu::CBuffer& vertices) {
    if (CanDraw()) m_commandList->SetVertexBuffer(vertices);
}

void CRenderer::DrawIndexed(const gpu::CBuffer& indices) {
    auto count = static_cast<std::uint32_t>(indices.Size() / sizeof(std::uint32_t));
    if (!CanDraw() || count == 0) return;
    BindDrawVariant();
    m_commandList->SetIndexBuffer(indices);
    m_commandList->DrawIndexed(count);
    switch (m_pass) {
    case Pass::Shadow: m_shadowDrawn = true; break;
    case Pass::Scenery: m_sceneryDrawn = true; break;
    case Pass::Characters: m_charactersDrawn = true; break;
    case Pass::None: break;
    }
}

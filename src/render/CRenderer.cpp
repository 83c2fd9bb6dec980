#include "render/CRenderer.h"

#include "render/CSkinnedVertex.h"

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

struct CPipelineRow {
    VertexKind m_vertices;
    std::uint32_t m_targets;
    gpu::Format m_format;  // of every target, in the largest layout
    gpu::Topology m_topology;
    bool m_hasDepth;
    bool m_blend;
};

// The formats a pipeline draws into: the row's, or with compact formats the
// smaller ones of the composite (BGRA8), the shadow pass (R32F) and the
// character pass (RGBA8 colour, RGBA16F normal and depth).
std::array<gpu::Format, gpu::MAX_COLOR_TARGETS> TargetFormats(int number, const CPipelineRow& row, bool compact) {
    if (compact && number == 2) return {gpu::Format::BGRA8, gpu::Format::BGRA8};
    if (compact && number == 5) return {gpu::Format::R32F, gpu::Format::R32F};
    if (compact && number == 6) return {gpu::Format::RGBA8, gpu::Format::RGBA16F};
    return {row.m_format, row.m_format};
}

// Pipelines 1..6. Blending is on where shaders write translucent pixels (the
// two overlay pipelines); elsewhere every pixel is written opaque, where
// source-alpha blending would give the same result at a higher cost. The
// composite covers the whole back buffer with a quad at depth 0 against a
// cleared 1.0, where a depth test cannot fail, so it runs without depth.
const CPipelineRow PIPELINE_ROWS[CRenderer::PIPELINE_COUNT] = {
    {VertexKind::Skinned, 1, gpu::Format::RGBA8, gpu::Topology::TriangleList, true, false},
    {VertexKind::Quad, 1, gpu::Format::RGBA8, gpu::Topology::TriangleStrip, false, false},
    {VertexKind::Quad, 1, gpu::Format::RGBA8, gpu::Topology::TriangleStrip, false, true},
    {VertexKind::Collider, 1, gpu::Format::RGBA8, gpu::Topology::TriangleList, true, true},
    {VertexKind::Skinned, 1, gpu::Format::RGBA32F, gpu::Topology::TriangleList, true, false},
    {VertexKind::Skinned, 2, gpu::Format::RGBA32F, gpu::Topology::TriangleList, true, false},
};

// The whole file as SPIR-V words; empty when it is missing or not whole words.
std::vector<std::uint32_t> ReadShaderFile(const char* path) {
    std::vector<std::uint32_t> words;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return words;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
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
    m_compositeVariants = {};
    m_commandList.reset();
    m_warmUpVertices.reset();
    m_readbacks = {};
    m_plainTexture.reset();
    m_constantRing.reset();
    m_quadBuffer.reset();
    m_frameConstantBuffer.reset();
    m_colorTarget.reset();
    m_character0Target.reset();
    m_character1Target.reset();
    m_shadowTarget.reset();
    m_overlayTarget.reset();
    m_depthBuffer.reset();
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
    m_descriptors = std::make_unique<CDescriptorAllocator>();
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

// Everything whose size follows m_sizes: back buffers, depth buffer, the five
// targets (with their views, slots 1..5 the first time) and the host copies.
void CRenderer::CreateTargets() {
    auto w = static_cast<std::uint32_t>(m_renderWidth), h = static_cast<std::uint32_t>(m_renderHeight);
    gpu::Format backFormat = m_sizes.m_compactFormats ? gpu::Format::BGRA8 : gpu::Format::RGBA8;
    for (auto& buffer : m_backBuffers) buffer = m_device->CreateTarget(w, h, backFormat);
    // One depth buffer serves the shadow pass and the main pass: large enough for both.
    auto depthW = static_cast<std::uint32_t>(std::max<std::int32_t>(m_sizes.m_shadowWidth, m_renderWidth));
    auto depthH = static_cast<std::uint32_t>(std::max<std::int32_t>(m_sizes.m_shadowHeight, m_renderHeight));
    m_depthBuffer = m_device->CreateTarget(depthW, depthH, gpu::Format::D32);
    for (auto& readback : m_readbacks)
        readback = m_device->CreateBuffer(static_cast<std::size_t>(w) * h * 4, gpu::BufferUse::Readback);
    m_colorTarget = m_device->CreateTarget(w, h, gpu::Format::RGBA8);
    if (m_colorTarget) CreateTargetView(*m_colorTarget, &m_colorSrvSlot);
    m_overlayTarget = m_device->CreateTarget(w, h, gpu::Format::RGBA8);
    if (m_overlayTarget) CreateTargetView(*m_overlayTarget, &m_overlaySrvSlot);
    bool compact = m_sizes.m_compactFormats;
    m_character0Target = m_device->CreateTarget(w, h, compact ? gpu::Format::RGBA8 : gpu::Format::RGBA32F);
    m_character1Target = m_device->CreateTarget(w, h, compact ? gpu::Format::RGBA16F : gpu::Format::RGBA32F);
    if (m_character0Target) CreateTargetView(*m_character0Target, &m_character0SrvSlot);
    if (m_character1Target) CreateTargetView(*m_character1Target, &m_character1SrvSlot);
    m_shadowTarget = m_device->CreateTarget(static_cast<std::uint32_t>(m_sizes.m_shadowWidth),
                                            static_cast<std::uint32_t>(m_sizes.m_shadowHeight),
                                            compact ? gpu::Format::R32F : gpu::Format::RGBA32F);
    if (m_shadowTarget) CreateTargetView(*m_shadowTarget, &m_shadowSrvSlot);
    m_targetSlotsMade = true;
}

void CRenderer::ReleaseTargets() {
    m_colorTarget.reset();
    m_overlayTarget.reset();
    m_character0Target.reset();
    m_character1Target.reset();
    m_shadowTarget.reset();
    m_depthBuffer.reset();
    m_backBuffers = {};
    m_readbacks = {};
}

bool CRenderer::SetRenderSizes(const CRenderSizes& requested) {
    if (!HasDevice() || m_inFrame || requested.IsEmpty()) return false;
    CRenderSizes sizes = requested;
    sizes.m_compactFormats = m_sizes.m_compactFormats;  // the formats belong to the device
    if (sizes == m_sizes) return true;
    // Nothing may still read the old targets; the old ones go before the new
    // ones are made, so that memory never holds both.
    FinishFrame();
    m_device->WaitIdle();
    m_warmingUp = false;
    ReleaseTargets();
    m_sizes = sizes;
    m_renderWidth = sizes.m_width;
    m_renderHeight = sizes.m_height;
    CreateTargets();
    // New targets hold nothing yet; the last picture is the window's until the next frame.
    m_shadowClean = m_colorClean = m_charactersClean = m_overlayClean = false;
    m_presentedOnce = m_pictureReady = false;
    return m_colorTarget && m_shadowTarget && m_character0Target && m_character1Target && m_overlayTarget &&
           m_depthBuffer && m_backBuffers[0] && m_backBuffers[1];
}

void CRenderer::LoadShadersAndPipelines() {
    char path[32];
    for (int k = 0; k < PIPELINE_COUNT; ++k) {
        std::snprintf(path, sizeof path, "shader/vs%d.spv", k + 1);
        m_vertexShaders[static_cast<std::size_t>(k)] = ReadShaderFile(path);
        std::snprintf(path, sizeof path, "shader/ps%d.spv", k + 1);
        m_pixelShaders[static_cast<std::size_t>(k)] = ReadShaderFile(path);
    }
    const int order[PIPELINE_COUNT] = {1, 4, 6, 5, 2, 3};
    for (int number : order) {
        auto k = static_cast<std::size_t>(number - 1);
        const CPipelineRow& row = PIPELINE_ROWS[k];
        gpu::CPipelineDesc desc;
        desc.m_vertexCode = m_vertexShaders[k];
        desc.m_fragmentCode = m_pixelShaders[k];
        DescribeVertices(row.m_vertices, desc);
        desc.m_topology = row.m_topology;
        desc.m_colorCount = row.m_targets;
        desc.m_colorFormats = TargetFormats(number, row, m_sizes.m_compactFormats);
        desc.m_hasDepth = row.m_hasDepth;
        desc.m_depthTest = row.m_hasDepth;
        desc.m_blend = row.m_blend;
        // A missing or corrupt file leaves this pipeline out; its draws are skipped.
        m_pipelines[k] = m_device->CreatePipeline(desc);
        if (number == 2 && m_pipelines[k]) {
            desc.m_constantCount = 2;
            for (std::uint32_t variant = 0; variant < 3; ++variant) {
                desc.m_constants = {variant & 1u, (variant >> 1) & 1u};
                m_compositeVariants[variant] = m_device->CreatePipeline(desc);
            }
        }
    }
}

void CRenderer::BindPipeline(int number) {
    const auto& pipeline = m_pipelines[static_cast<std::size_t>(number - 1)];
    m_pipelineBound = pipeline != nullptr;
    if (pipeline) m_commandList->BindPipeline(*pipeline);
}

void CRenderer::BeginFrame() {
    if (!HasDevice() || m_inFrame) return;
    if (m_warmingUp) {
        m_commandList->Wait();
        m_warmingUp = false;
    }
    FinishFrame();
    m_commandList->Begin();
    m_inFrame = true;
    m_ringUsed = 0;
    m_shadowDrawn = m_sceneryDrawn = m_charactersDrawn = m_overlayDrawn = false;
    m_commandList->Timestamp(0);
    if (m_frameConstantBuffer) m_commandList->SetUniform(0, *m_frameConstantBuffer, 0, sizeof(CFrameConstants));
}

void CRenderer::BeginShadowPass() {
    if (!m_inFrame || m_passOpen || !m_shadowTarget || !m_depthBuffer) return;
    gpu::CCommandList& commands = *m_commandList;
    // Cleared by the pass (unless still clean), so the old content goes.
    commands.Transition(*m_shadowTarget, gpu::ImageUse::Target, m_shadowClean);
    commands.Transition(*m_depthBuffer, gpu::ImageUse::Target, false);
    gpu::CPassDesc pass;
    // The depth is cleared by this pass too, so texels no draw reaches can be
    // given the clear colour at the end instead of first.
    pass.m_colors[0] = {m_shadowTarget.get(), m_shadowClean ? gpu::LoadOp::Load : gpu::LoadOp::ClearUndrawn, m_floatClear,
                        true};
    pass.m_depth = m_depthBuffer.get();
    pass.m_depthClear = m_depthClear;
    pass.m_width = m_shadowTarget->Width();
    pass.m_height = m_shadowTarget->Height();
    commands.BeginPass(pass);
    m_passOpen = true;
    m_pass = Pass::Shadow;
    BindPipeline(5);
}

void CRenderer::EndShadowPass() {
    if (!m_passOpen) return;
    m_commandList->EndPass();
    m_passOpen = m_pipelineBound = false;
    m_pass = Pass::None;
    m_shadowClean = !m_shadowDrawn;
    m_commandList->Transition(*m_shadowTarget, gpu::ImageUse::Sampled);
    BindTextureSlot(2, m_shadowSrvSlot);
    m_commandList->Timestamp(1);
}

void CRenderer::ClearOverlay() {
    if (m_overlayClean) return;
    m_overlayClean = true;  // nothing draws into it before the composite
    gpu::CCommandList& commands = *m_commandList;
    commands.Transition(*m_overlayTarget, gpu::ImageUse::Target, false);
    gpu::CPassDesc pass;
    pass.m_colors[0] = {m_overlayTarget.get(), gpu::LoadOp::Clear, m_overlayClear, true};
    pass.m_width = m_overlayTarget->Width();
    pass.m_height = m_overlayTarget->Height();
    commands.BeginPass(pass);
    commands.EndPass();
}

void CRenderer::BeginSceneryPass() {
    if (!m_inFrame || m_passOpen || !m_colorTarget || !m_overlayTarget || !m_depthBuffer) return;
    gpu::CCommandList& commands = *m_commandList;
    ClearOverlay();
    commands.Transition(*m_colorTarget, gpu::ImageUse::Target, m_colorClean);
    commands.Transition(*m_depthBuffer, gpu::ImageUse::Target, false);
    gpu::CPassDesc pass;
    pass.m_colors[0] = {m_colorTarget.get(), LoadFor(m_colorClean), m_colorClear, true};
    pass.m_depth = m_depthBuffer.get();
    pass.m_depthClear = m_depthClear;
    pass.m_depthStore = true;  // the character pass tests against the scenery
    pass.m_width = static_cast<std::uint32_t>(m_renderWidth);
    pass.m_height = static_cast<std::uint32_t>(m_renderHeight);
    commands.BeginPass(pass);
    m_passOpen = true;
    m_pass = Pass::Scenery;
    BindPipeline(1);
}

void CRenderer::BeginCharacterPass() {
    if (!m_passOpen || !m_character0Target || !m_character1Target) return;
    gpu::CCommandList& commands = *m_commandList;
    commands.EndPass();
    m_colorClean = !m_sceneryDrawn;
    commands.Transition(*m_character0Target, gpu::ImageUse::Target, m_charactersClean);
    commands.Transition(*m_character1Target, gpu::ImageUse::Target, m_charactersClean);
    commands.Transition(*m_depthBuffer, gpu::ImageUse::Target);
    gpu::CPassDesc pass;
    pass.m_colorCount = 2;
    pass.m_colors[0] = {m_character0Target.get(), LoadFor(m_charactersClean), m_floatClear, true};
    pass.m_colors[1] = {m_character1Target.get(), LoadFor(m_charactersClean), m_floatClear, true};
    pass.m_depth = m_depthBuffer.get();
    pass.m_depthLoad = gpu::LoadOp::Load;
    pass.m_width = static_cast<std::uint32_t>(m_renderWidth);
    pass.m_height = static_cast<std::uint32_t>(m_renderHeight);
    commands.BeginPass(pass);
    m_pass = Pass::Characters;
    BindPipeline(6);
}

void CRenderer::EndMainPass() {
    if (!m_passOpen) return;
    m_commandList->EndPass();
    m_passOpen = m_pipelineBound = false;
    m_pass = Pass::None;
    m_charactersClean = !m_charactersDrawn;
    m_commandList->Timestamp(2);
}

void CRenderer::CompositeAndPresent() {
    if (!m_inFrame || m_passOpen) return;
    gpu::CCommandList& commands = *m_commandList;
    gpu::CImage* sampled[] = {m_colorTarget.get(), m_character0Target.get(), m_character1Target.get(),
                              m_overlayTarget.get()};
    for (gpu::CImage* target : sampled)
        if (target) commands.Transition(*target, gpu::ImageUse::Sampled);
    BindTextureSlot(0, m_colorSrvSlot);
    BindTextureSlot(3, m_character0SrvSlot);
    BindTextureSlot(4, m_character1SrvSlot);
    BindTextureSlot(5, m_overlaySrvSlot);

    gpu::CImage* back = m_backBuffers[m_backBufferIndex].get();
    const gpu::CPipeline* composite = m_pipelines[1].get();
    std::size_t variant = (m_charactersDrawn ? 1u : 0u) + (m_overlayDrawn ? 2u : 0u);
    if (variant < m_compositeVariants.size() && m_compositeVariants[variant]) composite = m_compositeVariants[variant].get();
    if (back) {
        commands.Transition(*back, gpu::ImageUse::Target, false);
        gpu::CPassDesc pass;
        // The composite writes every pixel; without it the clear colour shows.
        gpu::LoadOp load = composite && m_quadBuffer ? gpu::LoadOp::DontCare : gpu::LoadOp::Clear;
        pass.m_colors[0] = {back, load, m_backBufferClear, true};
        pass.m_width = back->Width();
        pass.m_height = back->Height();
        commands.BeginPass(pass);
        if (composite && m_quadBuffer) {
            commands.BindPipeline(*composite);
            commands.SetVertexBuffer(*m_quadBuffer);
            commands.Draw(4);
        }
        commands.EndPass();
        commands.Timestamp(3);
        commands.Transition(*back, gpu::ImageUse::CopySource);
        if (m_readbacks[m_backBufferIndex]) commands.CopyToBuffer(*back, *m_readbacks[m_backBufferIndex]);
        commands.Timestamp(4);
    }
    commands.Submit();
    m_inFrame = false;
    ++m_fenceValue;
    m_frameInFlight = true;
    m_inFlightIndex = m_backBufferIndex;
    m_inFlightHasPicture = back != nullptr && m_readbacks[m_backBufferIndex] != nullptr;
    m_inFlightWidth = m_renderWidth;
    m_inFlightHeight = m_renderHeight;
    m_backBufferIndex ^= 1u;
    if (!m_overlapFrames) FinishFrame();
}

void CRenderer::FinishFrame() {
    if (!m_frameInFlight) return;
    m_commandList->Wait();
    m_frameInFlight = false;
    std::uint64_t marks[5];
    m_hasTimings = m_commandList->ReadTimestamps(marks);
    auto ms = [&](int from, int to) { return static_cast<double>(marks[to] - marks[from]) / 1e6; };
    if (m_hasTimings) m_lastTimings = CFrameTimings{ms(0, 1), ms(1, 2), ms(2, 3), ms(3, 4)};
    if (!m_inFlightHasPicture) return;
    m_presentedOnce = m_pictureReady = true;
    m_pictureIndex = m_inFlightIndex;
    m_pictureWidth = m_inFlightWidth;
    m_pictureHeight = m_inFlightHeight;
}

void CRenderer::WarmUp() {
    if (!HasDevice() || m_inFrame || m_warmingUp) return;
    // Three skinned vertices at one point (all zero: no bone counts, so
    // unskinned) cover no pixel; the quad's pipelines draw their quad.
    constexpr std::size_t VERTEX_BYTES = 3 * 112;
    if (!m_warmUpVertices) m_warmUpVertices = m_device->CreateBuffer(VERTEX_BYTES, gpu::BufferUse::Vertex);
    if (!m_warmUpVertices) return;
    std::memset(m_warmUpVertices->Mapped(), 0, VERTEX_BYTES);
    auto drawNothing = [&](int pipeline) {
        BindPipeline(pipeline);
        if (!m_pipelineBound) return;
        BindPlainTexture(0);
        m_commandList->SetVertexBuffer(*m_warmUpVertices);
        m_commandList->Draw(3);
    };
    BeginFrame();
    BeginShadowPass();
    drawNothing(5);
    EndShadowPass();
    BeginSceneryPass();
    drawNothing(1);
    BeginCharacterPass();
    drawNothing(6);
    EndMainPass();
    // The composite as CompositeAndPresent records it for a frame with
    // characters and no overlay (the game's frames), into the back buffer
    // that the first frame overwrites.
    gpu::CCommandList& commands = *m_commandList;
    for (gpu::CImage* target : {m_colorTarget.get(), m_character0Target.get(), m_character1Target.get(), m_overlayTarget.get()})
        if (target) commands.Transition(*target, gpu::ImageUse::Sampled);
    BindTextureSlot(0, m_colorSrvSlot);
    BindTextureSlot(3, m_character0SrvSlot);
    BindTextureSlot(4, m_character1SrvSlot);
    BindTextureSlot(5, m_overlaySrvSlot);
    gpu::CImage* back = m_backBuffers[m_backBufferIndex].get();
    if (back && m_quadBuffer) {
        commands.Transition(*back, gpu::ImageUse::Target, false);
        gpu::CPassDesc pass;
        pass.m_colors[0] = {back, gpu::LoadOp::DontCare, m_backBufferClear, true};
        pass.m_width = back->Width();
        pass.m_height = back->Height();
        commands.BeginPass(pass);
        commands.SetVertexBuffer(*m_quadBuffer);
        if (const gpu::CPipeline* composite = m_compositeVariants[1] ? m_compositeVariants[1].get() : m_pipelines[1].get()) {
            commands.BindPipeline(*composite);
            commands.Draw(4);
        }
        commands.EndPass();
    }
    commands.Submit();
    m_inFrame = false;
    m_warmingUp = true;
    // What was drawn into the targets is nothing the first frame may keep.
    m_shadowClean = m_colorClean = m_charactersClean = false;
}

bool CRenderer::ReadPresented(platform::gdi::CBitmap& image) {
    FinishFrame();
    if (!m_presentedOnce) return false;
    CopyPicture(image);
    return true;
}

bool CRenderer::ReadFinished(platform::gdi::CBitmap& image) {
    if (!m_pictureReady) return false;
    CopyPicture(image);
    return true;
}

void CRenderer::CopyPicture(platform::gdi::CBitmap& image) {
    m_pictureReady = false;
    std::int32_t width = m_pictureWidth, height = m_pictureHeight;
    if (image.Width() != width || image.Height() != height || image.Order() != platform::gdi::CBitmap::RowOrder::TopDown)
        image = platform::gdi::CBitmap(width, height);
    const std::uint8_t* source = m_readbacks[m_pictureIndex]->Mapped();
    std::uint32_t* target = image.Bits();
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // B, G, R, A bytes are the window's 0xAARRGGBB words already.
    if (m_sizes.m_compactFormats) {
        std::memcpy(target, source, count * 4);
        return;
    }
    // R, G, B, A bytes into 0xAARRGGBB words: swap the red and blue bytes.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t rgba;
        std::memcpy(&rgba, source + i * 4, 4);
        target[i] = (rgba & 0xFF00FF00u) | ((rgba >> 16) & 0xFFu) | ((rgba & 0xFFu) << 16);
    }
}

void CRenderer::DrawIndexed(std::uint32_t indexCount) {
    if (!CanDraw() || indexCount == 0) return;
    m_commandList->DrawIndexed(indexCount);
    switch (m_pass) {
    case Pass::Shadow: m_shadowDrawn = true; break;
    case Pass::Scenery: m_sceneryDrawn = true; break;
    case Pass::Characters: m_charactersDrawn = true; break;
    case Pass::None: break;
    }
}

bool CRenderer::LastFrameTimings(CFrameTimings* timings) const {
    if (!m_hasTimings) return false;
    *timings = m_lastTimings;
    return true;
}

std::uint8_t* CRenderer::BindConstants(int reg, std::size_t size) {
    if (!m_inFrame || !m_constantRing) return nullptr;
    std::size_t alignment = m_device->Info().m_uniformAlignment;
    std::size_t offset = (m_ringUsed + alignment - 1) / alignment * alignment;
    if (offset + size > m_constantRing->Size()) return nullptr;
    m_ringUsed = offset + size;
    m_commandList->SetUniform(reg, *m_constantRing, offset, size);
    return m_constantRing->Mapped() + offset;
}

void CRenderer::BindTextureSlot(int reg, std::uint64_t slot) {
    if (!m_inFrame) return;
    const CDescriptor& descriptor = m_descriptors->Get(slot);
    if (descriptor.m_image) m_commandList->SetTexture(reg, *descriptor.m_image);
}

void CRenderer::BindPlainTexture(int reg) {
    if (m_inFrame && m_plainTexture) m_commandList->SetTexture(reg, *m_plainTexture);
}

void CRenderer::WriteFrameBlock(FrameBlock block) {
    if (!m_inFrame || !m_frameConstantsMapped) return;
    std::size_t offset = static_cast<std::size_t>(block) * FRAME_BLOCK_STRIDE;
    std::memcpy(m_frameConstantsMapped + offset, &m_frameConstants, sizeof m_frameConstants);
    m_commandList->SetUniform(0, *m_frameConstantBuffer, offset, sizeof m_frameConstants);
}

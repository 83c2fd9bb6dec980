// CRenderer's collider overlay: the draw list's collider triangles, drawn
// translucent into the overlay target after the main pass, which the
// composite then lays over the picture. Nothing of it exists until the
// overlay is first switched on.
#include "render/CRenderer.h"
#include "render/DrawList.h"

#include <cstring>

namespace gpu = platform::gpu;

void CRenderer::PrepareOverlay() {
    if (!m_overlayWanted || m_overlayPipelinesMade || !HasDevice() || m_inFrame) return;
    m_overlayPipelinesMade = true;
    CreatePipeline(Pipeline::OverlayColliders);
    CreatePipeline(Pipeline::OverlayPicture);
    CreatePipeline(Pipeline::Composite);  // its variants that sample the overlay
    CreateOverlayTarget();
}

void CRenderer::CreateOverlayTarget() {
    m_overlayTarget = m_device->CreateTarget(static_cast<std::uint32_t>(m_sizes.TargetWidth()),
                                             static_cast<std::uint32_t>(m_sizes.TargetHeight()), gpu::Format::RGBA8);
    if (m_overlayTarget) m_descriptors->SetImage(m_overlaySrvSlot, *m_overlayTarget);
}

// The shapes test depth only against each other (the depth buffer is cleared
// for them), so that a shape inside a model, as most are, still shows.
void CRenderer::DrawColliderOverlay(const CDrawList& draws) {
    if (!m_overlayWanted || !m_overlayTarget || !m_depthBuffer || !m_inFrame || m_passOpen) return;
    gpu::CCommandList& commands = *m_commandList;
    const std::vector<CColliderVertex>& triangles = draws.ColliderTriangles();
    const std::size_t bytes = triangles.size() * sizeof(CColliderVertex);
    // No frame is in flight while one is recorded, so the stream may be
    // rewritten, or replaced by a larger one.
    if (bytes > 0 && (!m_overlayVertices || m_overlayVertices->Size() < bytes))
        m_overlayVertices = m_device->CreateBuffer(bytes + bytes / 2, gpu::BufferUse::Vertex);
    commands.Transition(*m_overlayTarget, gpu::ImageUse::Target, false);
    commands.Transition(*m_depthBuffer, gpu::ImageUse::Target, false);
    gpu::CPassDesc pass;
    pass.m_colors[0] = {m_overlayTarget.get(), gpu::LoadOp::Clear, m_overlayClear, true};
    pass.m_depth = m_depthBuffer.get();
    pass.m_depthClear = m_depthClear;
    pass.m_width = static_cast<std::uint32_t>(m_renderWidth);
    pass.m_height = static_cast<std::uint32_t>(m_renderHeight);
    commands.BeginPass(pass);
    const gpu::CPipeline* pipeline = PipelineObject(Pipeline::OverlayColliders);
    if (pipeline && bytes > 0 && m_overlayVertices) {
        std::memcpy(m_overlayVertices->Mapped(), triangles.data(), bytes);
        commands.BindPipeline(*pipeline);
        commands.SetVertexBuffer(*m_overlayVertices);
        commands.Draw(static_cast<std::uint32_t>(triangles.size()));
    }
    commands.EndPass();
    m_overlayDrawn = true;
}

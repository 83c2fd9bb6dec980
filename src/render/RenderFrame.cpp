// CRenderer's frame: frame begin, the shadow pass, the main pass (scenery,
// then characters), the composite and the hand-over to host memory.
#include "render/CCamera.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"

#include <cstring>

namespace gpu = platform::gpu;

void CRenderer::BindPipeline(Pipeline pipeline) {
    const gpu::CPipeline* object = PipelineObject(pipeline);
    m_pipelineBound = object != nullptr;
    if (object) m_commandList->BindPipeline(*object);
}

void CRenderer::BindSlotTexture(TextureRegister reg, std::uint64_t slot) {
    const CDescriptor& descriptor = m_descriptors->Get(slot);
    if (descriptor.m_image) m_commandList->SetTexture(static_cast<int>(reg), *descriptor.m_image);
}

void CRenderer::WriteFrameBlock(FrameBlock block, const CFrameConstants& constants) {
    if (!m_inFrame || !m_frameConstantsMapped) return;
    std::size_t offset = static_cast<std::size_t>(block) * FRAME_BLOCK_STRIDE;
    std::memcpy(m_frameConstantsMapped + offset, &constants, sizeof constants);
    m_commandList->SetUniform(static_cast<int>(ConstantRegister::Frame), *m_frameConstantBuffer, offset, sizeof constants);
}

void CRenderer::DrawModels(const std::vector<const CRenderModel*>& models) {
    for (const CRenderModel* model : models)
        if (model) model->Draw(*this);
}

void CRenderer::RenderFrame(CCamera& camera, const CSceneDraws& scene) {
    BeginFrame();
    if (!m_inFrame) return;
    BeginShadowPass();
    WriteFrameBlock(SHADOW_BLOCK, camera.LightPassConstants());
    DrawModels(scene.m_characters);
    DrawModels(scene.m_scenery);
    EndShadowPass();
    WriteFrameBlock(MAIN_BLOCK, camera.ScenePassConstants());
    BeginSceneryPass();
    DrawModels(scene.m_scenery);
    BeginCharacterPass();
    DrawModels(scene.m_characters);
    EndMainPass();
    CompositeAndPresent();
}

void CRenderer::BeginFrame() {
    if (!HasDevice() || m_inFrame) return;
    m_commandList->Begin();
    m_inFrame = true;
    m_ringChunk = 0;
    m_ringUsed = 0;
    m_shadowDrawn = m_sceneryDrawn = m_charactersDrawn = false;
    m_commandList->Timestamp(0);
    if (m_frameConstantBuffer) m_commandList->SetUniform(static_cast<int>(ConstantRegister::Frame), *m_frameConstantBuffer, 0,
                                                          sizeof(CFrameConstants));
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
    BindPipeline(Pipeline::Shadow);
}

void CRenderer::EndShadowPass() {
    if (!m_passOpen) return;
    m_commandList->EndPass();
    m_passOpen = m_pipelineBound = false;
    m_pass = Pass::None;
    m_shadowClean = !m_shadowDrawn;
    m_commandList->Transition(*m_shadowTarget, gpu::ImageUse::Sampled);
    BindSlotTexture(TextureRegister::Shadow, m_shadowSrvSlot);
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
    BindPipeline(Pipeline::Scenery);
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
    BindPipeline(Pipeline::Characters);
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
    BindSlotTexture(TextureRegister::Color, m_colorSrvSlot);
    BindSlotTexture(TextureRegister::Character0, m_character0SrvSlot);
    BindSlotTexture(TextureRegister::Character1, m_character1SrvSlot);
    BindSlotTexture(TextureRegister::Overlay, m_overlaySrvSlot);

    gpu::CImage* back = m_backBuffers[m_backBufferIndex].get();
    const gpu::CPipeline* composite = PipelineObject(Pipeline::Composite);
    std::size_t variant = m_charactersDrawn ? 1u : 0u;
    if (m_compositeVariants[variant]) composite = m_compositeVariants[variant].get();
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
        if (m_readback) commands.CopyToBuffer(*back, *m_readback);
        commands.Timestamp(4);
    }
    commands.Submit();
    commands.Wait();
    m_inFrame = false;
    ++m_fenceValue;
    m_presentedOnce = back != nullptr && m_readback != nullptr;
    m_backBufferIndex ^= 1u;
}

bool CRenderer::ReadPresented(platform::gdi::CBitmap& image) const {
    if (!m_presentedOnce) return false;
    if (image.Width() != m_renderWidth || image.Height() != m_renderHeight ||
        image.Order() != platform::gdi::CBitmap::RowOrder::TopDown)
        image = platform::gdi::CBitmap(m_renderWidth, m_renderHeight);
    const std::uint8_t* source = m_readback->Mapped();
    std::uint32_t* target = image.Bits();
    std::size_t count = static_cast<std::size_t>(m_renderWidth) * static_cast<std::size_t>(m_renderHeight);
    // R, G, B, A bytes into 0xAARRGGBB words: swap the red and blue bytes.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t rgba;
        std::memcpy(&rgba, source + i * 4, 4);
        target[i] = (rgba & 0xFF00FF00u) | ((rgba >> 16) & 0xFFu) | ((rgba & 0xFFu) << 16);
    }
    return true;
}

bool CRenderer::LastFrameTimings(CFrameTimings* timings) const {
    std::uint64_t marks[5];
    if (!HasDevice() || m_inFrame || !m_commandList->ReadTimestamps(marks)) return false;
    auto ms = [&](int from, int to) { return static_cast<double>(marks[to] - marks[from]) / 1e6; };
    *timings = CFrameTimings{ms(0, 1), ms(1, 2), ms(2, 3), ms(3, 4)};
    return true;
}

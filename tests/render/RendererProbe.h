// What the GPU tests read inside a CRenderer: its targets, slots, buffers,
// pipelines and frame blocks. Tests only; the program reaches the renderer
// through its public calls.
#pragma once

#include "render/CRenderer.h"

struct CRendererProbe {
    using Pipeline = CRenderer::Pipeline;

    explicit CRendererProbe(CRenderer& renderer) : m_r(renderer) {}

    CDescriptorAllocator& Descriptors() const { return *m_r.m_descriptors; }
    std::uint64_t FrameConstantSlot() const { return m_r.m_frameConstantSlot; }
    std::uint64_t ColorSlot() const { return m_r.m_colorSrvSlot; }
    std::uint64_t OverlaySlot() const { return m_r.m_overlaySrvSlot; }
    std::uint64_t Character0Slot() const { return m_r.m_character0SrvSlot; }
    std::uint64_t Character1Slot() const { return m_r.m_character1SrvSlot; }
    std::uint64_t ShadowSlot() const { return m_r.m_shadowSrvSlot; }

    const platform::gpu::CImage* BackBuffer(int index) const { return m_r.m_backBuffers[static_cast<std::size_t>(index)].get(); }
    int TargetSetsMade() const { return m_r.m_targetSetsMade; }
    const platform::gpu::CImage* ColorTarget() const { return m_r.m_colorTarget.get(); }
    const platform::gpu::CImage* OverlayTarget() const { return m_r.m_overlayTarget.get(); }
    const platform::gpu::CImage* Character0Target() const { return m_r.m_character0Target.get(); }
    const platform::gpu::CImage* Character1Target() const { return m_r.m_character1Target.get(); }
    // What the shadow lookups sample (the shadow pass's depth with compact formats).
    const platform::gpu::CImage* ShadowTarget() const { return m_r.ShadowMap(); }
    const platform::gpu::CImage* DepthBuffer() const { return m_r.m_depthBuffer.get(); }
    const platform::gpu::CImage* ShadowDepth() const { return m_r.m_shadowDepth.get(); }
    const platform::gpu::CBuffer* FrameConstantBuffer() const { return m_r.m_frameConstantBuffer.get(); }
    const platform::gpu::CBuffer* QuadBuffer() const { return m_r.m_quadBuffer.get(); }

    std::uint64_t BackBufferIndex() const { return m_r.m_backBufferIndex; }
    std::uint64_t FenceValue() const { return m_r.m_fenceValue; }
    std::size_t RingUsed() const { return m_r.m_ringUsed; }
    // Which chunk of the constant ring the frame ended in (0: the first).
    std::size_t RingChunk() const { return m_r.m_ringChunk; }
    // The frame block the renderer last wrote for a pass, as the GPU reads it.
    const std::uint8_t* FrameBlockBytes(CRenderer::FrameBlock block) const {
        return m_r.m_frameConstantsMapped + static_cast<std::size_t>(block) * CRenderer::FRAME_BLOCK_STRIDE;
    }

    // The shadow cache: how often the scenery was drawn in full, and a way to
    // make the next frame draw it so, through the window it keeps.
    std::uint64_t ShadowRedraws() const { return m_r.m_shadowCache.m_redraws; }
    // The sizes then change only through SetRenderSizes, not with the view.
    void StopFollowingView() { m_r.m_followView = false; }
    void ForgetShadowScenery() { m_r.m_shadowCache.m_sceneryKey ^= 1; }

private:
    CRenderer& m_r;
};

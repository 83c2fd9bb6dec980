// CRenderer's frame: frame begin, the shadow pass, the main pass (scenery,
// then characters), the overlay, the composite and the hand-over to host
// memory; the frame in flight and its picture; the warm-up frame.
#include "render/CCamera.h"
#include "render/CRenderMesh.h"
#include "render/CRenderer.h"
#include "render/DrawList.h"

#include <algorithm>
#include <cstring>

namespace gpu = platform::gpu;

void CRenderer::BindPipeline(Pipeline pipeline) {
    const gpu::CPipeline* object = PipelineObject(pipeline);
    m_pipelineBound = object != nullptr;
    m_boundPipeline = pipeline;
    m_boundVariant = DRAW_VARIANTS - 1;
    if (object) m_commandList->BindPipeline(*object);
}

// Before a draw: the variant of the pass's pipeline for the bound material
// (cut-outs or none) and object (skinned or not); switched only on a change.
// The full pipeline serves where a variant is missing.
void CRenderer::BindDrawVariant() {
    auto k = static_cast<std::size_t>(static_cast<int>(m_boundPipeline) - 1);
    unsigned variant = (m_materialCutouts ? CUTOUTS_VARIANT : 0u) | (m_drawSkinned ? SKINNED_VARIANT : 0u);
    if (m_drawSilhouette) {
        // Its own set of variants; the bound one is told apart by the extra bit.
        const gpu::CPipeline* silhouette = m_silhouetteVariants[variant].get();
        if (!silhouette || m_boundVariant == (variant | SILHOUETTE_BOUND)) return;
        m_commandList->BindPipeline(*silhouette);
        m_boundVariant = variant | SILHOUETTE_BOUND;
        return;
    }
    const gpu::CPipeline* pipeline = variant < DRAW_VARIANTS - 1 ? m_drawVariants[k][variant].get() : nullptr;
    if (!pipeline) variant = DRAW_VARIANTS - 1;
    if (variant == m_boundVariant) return;
    m_commandList->BindPipeline(pipeline ? *pipeline : *m_pipelines[k]);
    m_boundVariant = variant;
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

// The window, then the corner of the shadow target that the shadow pass
// draws (less than all of it below the scale of 100 %) in texels, and one
// over the target's size in texels.
void CRenderer::BindShadowWindow(const float window[4]) {
    const float drawn[4] = {static_cast<float>(m_sizes.m_shadowWidth), static_cast<float>(m_sizes.m_shadowHeight),
                            1.0f / static_cast<float>(m_sizes.ShadowTargetWidth()),
                            1.0f / static_cast<float>(m_sizes.ShadowTargetHeight())};
    if (std::uint8_t* block = BindConstants(ConstantRegister::ShadowWindow, 8 * sizeof(float))) {
        std::memcpy(block, window, 4 * sizeof(float));
        std::memcpy(block + 4 * sizeof(float), drawn, sizeof drawn);
    }
}

// The layer's objects: per mesh its object block (the object's head with
// the mesh's bind shape, then the palette), per part its material block and
// texture, each in a fresh constant region of the frame. With within, only
// the objects whose box reaches that rectangle of the pass (through toClip).
// False when a draw was left out for want of constant space.
bool CRenderer::DrawObjects(const CDrawList& draws, bool characters, bool silhouettes, const CPixelRect* within,
                            const CMatrix* toClip) {
    m_drawSilhouette = silhouettes;
    if (!CanDraw()) return true;
    const std::int32_t width = within ? m_sizes.m_shadowWidth : 0, height = within ? m_sizes.m_shadowHeight : 0;
    for (const CDrawObject& object : draws.Objects(characters ? CDrawList::Layer::Characters : CDrawList::Layer::Scenery)) {
        if (silhouettes && !object.m_silhouette) continue;
        if (within && toClip) {
            CPixelRect reach = ProjectBox(object.m_box, *toClip, width, height, 1);
            if (!Overlaps(reach, *within)) continue;
        }
        if (!DrawObject(draws, object)) return false;
    }
    return true;
}

// The scenery of the main pass: only the objects whose box reaches the
// picture (a field's far objects cost their vertices otherwise).
void CRenderer::DrawVisibleScenery(const CDrawList& draws, const CMatrix& toClip) {
    m_drawSilhouette = false;
    if (!CanDraw()) return;
    for (const CDrawObject& object : draws.Objects(CDrawList::Layer::Scenery))
        if (!ProjectBox(object.m_box, toClip, m_renderWidth, m_renderHeight, 0).IsEmpty() && !DrawObject(draws, object)) return;
}

bool CRenderer::DrawObject(const CDrawList& draws, const CDrawObject& object) {
    SetSkinned(object.m_boneCount > 1);
    for (std::uint32_t m = object.m_firstMesh; m < object.m_firstMesh + object.m_meshCount; ++m) {
        const CDrawMesh& mesh = draws.Mesh(m);
        if (mesh.m_partCount == 0) continue;
        // Bound at the block's full size; only the palette's entries are written.
        std::uint8_t* block = BindConstants(ConstantRegister::Object, OBJECT_BLOCK_BYTES);
        if (!block) return false;
        CObjectBlockHead head = object.m_head;
        head.m_bindShape = mesh.m_bindShape;
        std::memcpy(block, &head, sizeof head);
        std::memcpy(block + sizeof head, draws.Palette(object), object.m_boneCount * sizeof(CMatrix));
        SetVertexBuffer(*mesh.m_vertices);
        for (std::uint32_t p = mesh.m_firstPart; p < mesh.m_firstPart + mesh.m_partCount; ++p) {
            const CDrawPart& part = draws.Part(p);
            std::uint8_t* material = BindConstants(ConstantRegister::Material, MATERIAL_BLOCK_BYTES);
            if (!material) return false;
            std::memcpy(material, &part.m_material, sizeof part.m_material);
            if (part.m_textureSlot != NO_TEXTURE_SLOT) BindTexture(TextureRegister::Material, part.m_textureSlot);
            else BindPlainTexture(TextureRegister::Material);
            DrawIndexed(*part.m_indices);
        }
    }
    return true;
}

void CRenderer::RenderFrame(const CFrameView& view, const CDrawList& draws) {
    FinishFrame();
    FollowView();
    PrepareOverlay();
    BeginFrame();
    if (!m_inFrame) return;
    // What belongs to the targets: their size, and the outline's weight
    // (left 0, read as 1, at full weight).
    CFrameConstants lightBlock = view.m_lightPass, sceneBlock = view.m_scenePass;
    for (CFrameConstants* block : {&lightBlock, &sceneBlock}) {
        block->m_screen[0] = static_cast<float>(m_renderWidth);
        block->m_screen[1] = static_cast<float>(m_renderHeight);
    }
    if (m_sizes.m_outlineWeight < 1.0f) sceneBlock.m_screen[2] = m_sizes.m_outlineWeight;
    DrawShadowPass(view, draws, lightBlock);
    WriteFrameBlock(MAIN_BLOCK, sceneBlock);
    BindShadowWindow(m_shadowCache.m_window);
    const CMatrix sceneToClip =
        matrix::Multiply(matrix::Transpose(sceneBlock.m_view), matrix::Transpose(sceneBlock.m_proj));
    BeginSceneryPass();
    DrawVisibleScenery(draws, sceneToClip);
    m_charactersRect = CharactersOnScreen(draws, sceneToClip);
    BeginCharacterPass(m_charactersRect);
    // Where scenery hides a character, its silhouette; then the characters
    // themselves, which cover it wherever they are seen.
    DrawObjects(draws, true, true);
    DrawObjects(draws, true);
    EndMainPass();
    DrawColliderOverlay(draws);
    CompositeAndPresent();
    // The first picture is not kept waiting for a second frame.
    if (m_overlapFrames && !m_anyPicture) FinishFrame();
}

void CRenderer::BeginFrame() {
    if (!HasDevice() || m_inFrame) return;
    if (m_warmingUp) {
        m_commandList->Wait();
        m_warmingUp = false;
    }
    // The ring and the frame block are written again below: the frame in
    // flight must be done with them.
    FinishFrame();
    m_commandList->Begin();
    m_inFrame = true;
    m_ringChunk = 0;
    m_ringUsed = 0;
    m_shadowDrawn = m_sceneryDrawn = m_charactersDrawn = m_overlayDrawn = false;
    m_commandList->Timestamp(0);
    if (m_frameConstantBuffer) m_commandList->SetUniform(static_cast<int>(ConstantRegister::Frame), *m_frameConstantBuffer, 0,
                                                          sizeof(CFrameConstants));
}

// keep: the target and its depth go on from last frame's (the cache);
// otherwise both start cleared. The shadow map, the colour target or,
// without one (compact formats), the depth alone, is cleared to 1, the far
// plane, where nothing casts.
void CRenderer::BeginShadowPass(bool keep) {
    if (!m_inFrame || m_passOpen || !ShadowMap() || !m_shadowDepth) return;
    gpu::CCommandList& commands = *m_commandList;
    gpu::CPassDesc pass;
    pass.m_colorCount = 0;
    if (m_shadowTarget) {
        // Cleared by the pass (unless still clean or kept), so the old content goes.
        commands.Transition(*m_shadowTarget, gpu::ImageUse::Target, keep || m_shadowClean);
        // The depth is cleared by this pass too, so texels no draw reaches can be
        // given the clear colour at the end instead of first.
        pass.m_colors[0] = {m_shadowTarget.get(), keep || m_shadowClean ? gpu::LoadOp::Load : gpu::LoadOp::ClearUndrawn,
                            m_farClear, true};
        pass.m_colorCount = 1;
    }
    commands.Transition(*m_shadowDepth, gpu::ImageUse::Target, keep);
    pass.m_depth = m_shadowDepth.get();
    pass.m_depthLoad = keep ? gpu::LoadOp::Load : gpu::LoadOp::Clear;
    pass.m_depthClear = m_depthClear;
    pass.m_depthStore = true;  // the next frame's pass goes on from it
    // Below the scale of 100 % the pass draws into the target's top-left corner.
    pass.m_width = static_cast<std::uint32_t>(m_sizes.m_shadowWidth);
    pass.m_height = static_cast<std::uint32_t>(m_sizes.m_shadowHeight);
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
    m_commandList->Transition(*ShadowMap(), gpu::ImageUse::Sampled);
    BindSlotTexture(TextureRegister::Shadow, m_shadowSrvSlot);
    m_commandList->Timestamp(1);
}

void CRenderer::BeginSceneryPass() {
    if (!m_inFrame || m_passOpen || !m_colorTarget || !m_depthBuffer) return;
    gpu::CCommandList& commands = *m_commandList;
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

// The character targets are cleared and drawn in the characters' rectangle
// alone, and one pixel beyond it to the right and below, where the
// composite's outline compares the rectangle's pixels with their neighbours:
// the composite reads them nowhere else, and clearing all of them each frame
// costs a CPU device more than drawing the characters. With no character on
// screen the pass is left out.
void CRenderer::BeginCharacterPass(const CPixelRect& characters) {
    if (!m_passOpen || !m_character0Target || !m_character1Target) return;
    gpu::CCommandList& commands = *m_commandList;
    commands.EndPass();
    m_colorClean = !m_sceneryDrawn;
    m_passOpen = m_pipelineBound = false;
    m_pass = Pass::Characters;
    if (characters.IsEmpty()) return;
    commands.Transition(*m_character0Target, gpu::ImageUse::Target, false);
    commands.Transition(*m_character1Target, gpu::ImageUse::Target, false);
    commands.Transition(*m_depthBuffer, gpu::ImageUse::Target);
    gpu::CPassDesc pass;
    pass.m_colorCount = 2;
    pass.m_colors[0] = {m_character0Target.get(), gpu::LoadOp::Clear, m_floatClear, true};
    pass.m_colors[1] = {m_character1Target.get(), gpu::LoadOp::Clear, m_floatClear, true};
    pass.m_depth = m_depthBuffer.get();
    pass.m_depthLoad = gpu::LoadOp::Load;
    pass.m_width = static_cast<std::uint32_t>(m_renderWidth);
    pass.m_height = static_cast<std::uint32_t>(m_renderHeight);
    pass.m_areaX = static_cast<std::uint32_t>(characters.m_x0);
    pass.m_areaY = static_cast<std::uint32_t>(characters.m_y0);
    pass.m_areaWidth = static_cast<std::uint32_t>(characters.m_x1 - characters.m_x0) + 1;
    pass.m_areaHeight = static_cast<std::uint32_t>(characters.m_y1 - characters.m_y0) + 1;
    commands.BeginPass(pass);
    m_passOpen = true;
    BindPipeline(Pipeline::Characters);
}

void CRenderer::EndMainPass() {
    if (m_pass != Pass::Scenery && m_pass != Pass::Characters) return;
    if (m_passOpen) m_commandList->EndPass();
    m_passOpen = m_pipelineBound = false;
    m_pass = Pass::None;
    m_commandList->Timestamp(2);
}

// The pixels of the picture that the characters can cover, with two more
// all round for the outline, which also runs along a figure's outer edge.
CPixelRect CRenderer::CharactersOnScreen(const CDrawList& draws, const CMatrix& toClip) const {
    CPixelRect rect;
    for (const CDrawObject& object : draws.Objects(CDrawList::Layer::Characters))
        rect = Union(rect, ProjectBox(object.m_box, toClip, m_renderWidth, m_renderHeight, 2));
    return rect;
}

// The composite pipeline for what this frame drew: the character targets
// sampled or not, the overlay or not; the full pipeline where a variant is missing.
const gpu::CPipeline* CRenderer::CompositePipeline(bool characters) const {
    std::size_t variant = (characters ? COMPOSITE_CHARACTERS : 0u) | (m_overlayDrawn ? COMPOSITE_OVERLAY : 0u);
    return m_compositeVariants[variant] ? m_compositeVariants[variant].get() : PipelineObject(Pipeline::Composite);
}

void CRenderer::CompositeAndPresent() {
    if (!m_inFrame || m_passOpen) return;
    gpu::CCommandList& commands = *m_commandList;
    // Outside the characters' rectangle the character targets hold their
    // clear value, so the composite there is the plain one.
    const bool characters = m_charactersDrawn && !m_charactersRect.IsEmpty();
    gpu::CImage* back = m_backBuffers[m_backBufferIndex].get();
    gpu::CBuffer* readback = m_readbacks[m_backBufferIndex].get();
    if (!m_overlayDrawn && back && readback && m_colorTarget && m_quadBuffer && CompositePipeline(false)) {
        PresentSceneryAndCharacters(characters, *back, *readback);
    } else {
        Composite(CompositePipeline(false), characters ? CompositePipeline(true) : nullptr, m_charactersRect);
        if (back) {
            commands.Timestamp(3);
            commands.Transition(*back, gpu::ImageUse::CopySource);
            if (readback)
                commands.CopyRectToBuffer(*back, *readback, 0, 0, static_cast<std::uint32_t>(m_renderWidth),
                                          static_cast<std::uint32_t>(m_renderHeight), static_cast<std::uint32_t>(m_renderWidth));
            commands.Timestamp(4);
        }
    }
    commands.Submit();
    m_inFrame = false;
    ++m_fenceValue;
    m_frameInFlight = true;
    m_inFlightIndex = m_backBufferIndex;
    m_inFlightHasPicture = back != nullptr && readback != nullptr;
    m_inFlightWidth = m_renderWidth;
    m_inFlightHeight = m_renderHeight;
    m_inFlightScale = m_targetScale;
    m_inFlightFrame = m_fenceValue - 1;
    m_backBufferIndex ^= 1u;
    if (!m_overlapFrames) FinishFrame();
}

// Without the overlay, the plain composite is a copy: the colour target
// holds the window's pixels already, and goes to the host copy as it is.
// The composite runs in the characters' rectangle alone, into the back
// buffer, and that rectangle of it goes over the same place of the host copy.
// The picture is the one a composite of every pixel would give.
void CRenderer::PresentSceneryAndCharacters(bool characters, gpu::CImage& back, gpu::CBuffer& readback) {
    gpu::CCommandList& commands = *m_commandList;
    const CPixelRect& rect = m_charactersRect;
    const auto x = static_cast<std::uint32_t>(rect.m_x0), y = static_cast<std::uint32_t>(rect.m_y0);
    const auto w = static_cast<std::uint32_t>(rect.m_x1 - rect.m_x0), h = static_cast<std::uint32_t>(rect.m_y1 - rect.m_y0);
    if (characters) {
        for (gpu::CImage* target : {m_colorTarget.get(), m_character0Target.get(), m_character1Target.get()})
            if (target) commands.Transition(*target, gpu::ImageUse::Sampled);
        BindSlotTexture(TextureRegister::Color, m_colorSrvSlot);
        BindSlotTexture(TextureRegister::Character0, m_character0SrvSlot);
        BindSlotTexture(TextureRegister::Character1, m_character1SrvSlot);
        // Only the rectangle is copied out of the back buffer: the rest of it
        // need not hold anything.
        commands.Transition(back, gpu::ImageUse::Target, false);
        gpu::CPassDesc pass;
        pass.m_colors[0] = {&back, gpu::LoadOp::DontCare, m_backBufferClear, true};
        pass.m_width = static_cast<std::uint32_t>(m_renderWidth);
        pass.m_height = static_cast<std::uint32_t>(m_renderHeight);
        commands.BeginPass(pass);
        commands.SetScissor(x, y, w, h);
        commands.BindPipeline(*CompositePipeline(true));
        commands.SetVertexBuffer(*m_quadBuffer);
        commands.Draw(4);
        commands.EndPass();
    }
    commands.Timestamp(3);
    commands.Transition(*m_colorTarget, gpu::ImageUse::CopySource);
    // The host copy holds the picture's rows tightly packed, whatever the targets' width.
    const auto rowPixels = static_cast<std::uint32_t>(m_renderWidth);
    commands.CopyRectToBuffer(*m_colorTarget, readback, 0, 0, rowPixels, static_cast<std::uint32_t>(m_renderHeight), rowPixels);
    if (characters) {
        commands.Transition(back, gpu::ImageUse::CopySource);
        commands.CopyRectToBuffer(back, readback, x, y, w, h, rowPixels);
    }
    commands.Timestamp(4);
}

// The composite pass into the back buffer drawn next: the four targets
// made ready to sample and bound, then the quad through the pipeline given,
// or the clear colour without one; then, with inRect, the quad once more
// through that pipeline, in rect alone.
void CRenderer::Composite(const gpu::CPipeline* composite, const gpu::CPipeline* inRect, const CPixelRect& rect) {
    gpu::CCommandList& commands = *m_commandList;
    for (gpu::CImage* target : {m_colorTarget.get(), m_character0Target.get(), m_character1Target.get()})
        if (target) commands.Transition(*target, gpu::ImageUse::Sampled);
    if (m_overlayTarget && m_overlayDrawn) commands.Transition(*m_overlayTarget, gpu::ImageUse::Sampled);
    BindSlotTexture(TextureRegister::Color, m_colorSrvSlot);
    BindSlotTexture(TextureRegister::Character0, m_character0SrvSlot);
    BindSlotTexture(TextureRegister::Character1, m_character1SrvSlot);
    if (m_overlayDrawn) BindSlotTexture(TextureRegister::Overlay, m_overlaySrvSlot);
    gpu::CImage* back = m_backBuffers[m_backBufferIndex].get();
    if (!back) return;
    commands.Transition(*back, gpu::ImageUse::Target, false);
    gpu::CPassDesc pass;
    // The composite writes every pixel; without it the clear colour shows.
    gpu::LoadOp load = composite && m_quadBuffer ? gpu::LoadOp::DontCare : gpu::LoadOp::Clear;
    pass.m_colors[0] = {back, load, m_backBufferClear, true};
    pass.m_width = static_cast<std::uint32_t>(m_renderWidth);
    pass.m_height = static_cast<std::uint32_t>(m_renderHeight);
    commands.BeginPass(pass);
    if (composite && m_quadBuffer) {
        commands.BindPipeline(*composite);
        commands.SetVertexBuffer(*m_quadBuffer);
        commands.Draw(4);
        if (inRect && !rect.IsEmpty()) {
            commands.SetScissor(static_cast<std::uint32_t>(rect.m_x0), static_cast<std::uint32_t>(rect.m_y0),
                                static_cast<std::uint32_t>(rect.m_x1 - rect.m_x0), static_cast<std::uint32_t>(rect.m_y1 - rect.m_y0));
            commands.BindPipeline(*inRect);
            commands.Draw(4);
        }
    }
    commands.EndPass();
}

void CRenderer::FinishFrame() {
    if (!m_frameInFlight) return;
    m_commandList->Wait();
    m_frameInFlight = false;
    std::uint64_t marks[5];
    m_hasTimings = m_commandList->ReadTimestamps(marks);
    auto ms = [&](int from, int to) { return static_cast<double>(marks[to] - marks[from]) / 1e6; };
    if (m_hasTimings) m_lastTimings = CFrameTimings{ms(0, 1), ms(1, 2), ms(2, 3), ms(3, 4)};
    // Each finished frame is judged once, at the scale it was drawn at.
    if (m_hasTimings && m_followView && m_heldScale == 0 && Kind() == DeviceKind::Cpu)
        m_resolution.OnFrame(m_lastTimings.m_shadow + m_lastTimings.m_main + m_lastTimings.m_composite + m_lastTimings.m_readback,
                             m_inFlightScale);
    if (!m_inFlightHasPicture) return;
    m_presentedOnce = m_pictureReady = m_anyPicture = true;
    m_pictureFrame = m_inFlightFrame;
    m_pictureIndex = m_inFlightIndex;
    m_pictureWidth = m_inFlightWidth;
    m_pictureHeight = m_inFlightHeight;
}

bool CRenderer::FinishFrameWithin(std::chrono::nanoseconds timeout) {
    if (m_frameInFlight && !m_commandList->Finished(timeout)) return false;
    FinishFrame();
    return true;
}

void CRenderer::WarmUp() {
    if (!HasDevice() || m_inFrame || m_warmingUp) return;
    // Three skinned vertices at one point (all zero: no bone counts, so
    // unskinned) cover no pixel; the composite draws its quad.
    constexpr std::size_t VERTEX_BYTES = 3 * 112;
    if (!m_warmUpVertices) m_warmUpVertices = m_device->CreateBuffer(VERTEX_BYTES, gpu::BufferUse::Vertex);
    if (!m_warmUpVertices) return;
    std::memset(m_warmUpVertices->Mapped(), 0, VERTEX_BYTES);
    // The variants of the pass's pipeline that the game's draws take: the
    // full one, and those without cut-outs (the plain texture has none),
    // skinned and not.
    auto drawNothing = [&](Pipeline pipeline) {
        BindPipeline(pipeline);
        if (!m_pipelineBound) return;
        BindPlainTexture(TextureRegister::Material);
        m_commandList->SetVertexBuffer(*m_warmUpVertices);
        m_commandList->Draw(3);
        for (bool skinned : {true, false}) {
            SetSkinned(skinned);
            BindDrawVariant();
            m_commandList->Draw(3);
        }
        SetSkinned(true);
    };
    BeginFrame();
    if (!m_inFrame) return;
    BeginShadowPass(false);
    drawNothing(Pipeline::Shadow);
    EndShadowPass();
    BeginSceneryPass();
    drawNothing(Pipeline::Scenery);
    BeginCharacterPass({0, 0, m_renderWidth, m_renderHeight});
    m_drawSilhouette = true;  // the silhouettes' variants, then the characters' own
    drawNothing(Pipeline::Characters);
    m_drawSilhouette = false;
    drawNothing(Pipeline::Characters);
    EndMainPass();
    // The composite as a game frame records it (characters sampled), into the
    // back buffer that the first frame overwrites.
    gpu::CCommandList& commands = *m_commandList;
    Composite(CompositePipeline(false), CompositePipeline(true), {0, 0, m_renderWidth, m_renderHeight});
    commands.Submit();
    m_inFrame = false;
    m_warmingUp = true;
    // What was drawn into the targets is nothing the first frame may keep.
    m_shadowClean = m_colorClean = false;
    m_shadowCache.m_valid = false;
}

bool CRenderer::ReadPresented(platform::gdi::CBitmap& image) {
    FinishFrame();
    if (!m_presentedOnce) return false;
    CopyPicture(image);
    return true;
}

bool CRenderer::TakePicture(platform::gdi::CBitmap& image) {
    if (m_heldPictureReady) {
        std::swap(image, m_heldPicture);
        m_heldPictureReady = false;
        m_takenFrame = m_heldFrame;
        return true;
    }
    if (!m_pictureReady) return false;
    m_takenFrame = m_pictureFrame;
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
    // The back buffers are BGRA8: B, G, R, A bytes are the window's 0xAARRGGBB words already.
    std::memcpy(target, source, count * 4);
}

bool CRenderer::LastFrameTimings(CFrameTimings* timings) const {
    if (!m_hasTimings) return false;
    *timings = m_lastTimings;
    return true;
}

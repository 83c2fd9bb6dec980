// CRenderer's shadow pass, with the scenery's depth from the sun kept
// between frames. The sun stands still and so does the scenery, so the
// shadow target and its own depth buffer keep what the scenery left in them;
// each frame only the characters are drawn again. Before they are, the
// texels last frame's characters were drawn into (a rectangle for each, from
// their world boxes) are cleared and the scenery that reaches them is drawn
// again into those rectangles alone, so the target then holds the scenery's
// depths as a full redraw would have left them.
//
// The whole scenery is drawn again when the cache cannot be trusted: new
// targets, a scenery draw list that differs from the one drawn (objects,
// matrices, palettes, buffers, textures), or a shadow window that moved. On
// a CPU device the window is the camera's fitted window grown by a margin
// (render_size::SHADOW_WINDOW_MARGIN, for which the target has that many
// more texels, so the texels cover the ground as densely as before), and it
// is kept while the fitted window stays inside it: a walking player moves
// the window only every few metres. Elsewhere the window is the fitted one
// itself, and any change to it redraws.
#include "render/CCamera.h"
#include "render/CRenderer.h"
#include "render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// FNV-1a over bytes, for the scenery's key.
struct CKeyHash {
    std::uint64_t m_value = 1469598103934665603ull;
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) m_value = (m_value ^ bytes[i]) * 1099511628211ull;
    }
    template <class T> void Add(const T& value) { Add(&value, sizeof value); }
};

// A window (scale - 1, offset) as the clip range it holds on one axis.
void WindowRange(const float window[4], int axis, float* from, float* to) {
    float scale = window[axis] + 1.0f, offset = window[2 + axis];
    *from = offset - 1.0f / scale;
    *to = offset + 1.0f / scale;
}

}  // namespace

std::uint64_t CRenderer::SceneryKey(const CDrawList& draws) {
    CKeyHash hash;
    for (const CDrawObject& object : draws.Objects(CDrawList::Layer::Scenery)) {
        hash.Add(object.m_head);
        hash.Add(object.m_box);
        hash.Add(draws.Palette(object), object.m_boneCount * sizeof(CMatrix));
        for (std::uint32_t m = object.m_firstMesh; m < object.m_firstMesh + object.m_meshCount; ++m) {
            const CDrawMesh& mesh = draws.Mesh(m);
            hash.Add(mesh.m_vertices);
            hash.Add(mesh.m_bindShape);
            for (std::uint32_t p = mesh.m_firstPart; p < mesh.m_firstPart + mesh.m_partCount; ++p) {
                hash.Add(draws.Part(p).m_indices);
                hash.Add(draws.Part(p).m_textureSlot);
            }
        }
        hash.Add(std::uint32_t{0xFFFFFFFFu});  // objects' ends, so that no two lists run together
    }
    return hash.m_value;
}

void CRenderer::ChooseShadowWindow(const float fitted[4], float window[4]) const {
    const float margin = m_sizes.m_compactFormats ? render_size::SHADOW_WINDOW_MARGIN : 0.0f;
    std::copy(fitted, fitted + 4, window);
    if (margin == 0.0f) return;
    if (m_shadowCache.m_valid) {
        bool inside = true;
        for (int axis = 0; axis < 2; ++axis) {
            float fitFrom, fitTo, keptFrom, keptTo;
            WindowRange(fitted, axis, &fitFrom, &fitTo);
            WindowRange(m_shadowCache.m_window, axis, &keptFrom, &keptTo);
            // Inside, and not much coarser than a window chosen afresh.
            inside = inside && fitFrom >= keptFrom && fitTo <= keptTo &&
                     fitted[axis] + 1.0f <= (m_shadowCache.m_window[axis] + 1.0f) * (1.0f + 2.0f * margin);
        }
        if (inside) {
            std::copy(m_shadowCache.m_window, m_shadowCache.m_window + 4, window);
            return;
        }
    }
    // Grown about its centre, the scale snapped to eighths as the camera's is.
    for (int axis = 0; axis < 2; ++axis)
        window[axis] = std::max(1.0f, std::floor((fitted[axis] + 1.0f) / (1.0f + margin) * 8.0f) / 8.0f) - 1.0f;
}

// Light clip space through the window, as the shadow pass's vertices are
// placed (ShadowWindowClip in the shaders), in row-vector form.
CMatrix CRenderer::ShadowTexelMatrix(const CFrameConstants& lightBlock, const float window[4]) {
    CMatrix toWindow = matrix::Identity();
    for (int axis = 0; axis < 2; ++axis) {
        float scale = window[axis] + 1.0f, offset = window[2 + axis];
        toWindow.m_elements[axis * 5] = scale;           // (axis, axis)
        toWindow.m_elements[12 + axis] = -offset * scale;  // row 3: w's share
    }
    CMatrix lightViewProj = matrix::Multiply(matrix::Transpose(lightBlock.m_view), matrix::Transpose(lightBlock.m_proj));
    return matrix::Multiply(lightViewProj, toWindow);
}

void CRenderer::DrawShadowPass(const CFrameView& view, const CDrawList& draws, const CFrameConstants& lightBlock) {
    float window[4];
    ChooseShadowWindow(view.m_shadowWindow, window);
    const std::uint64_t key = SceneryKey(draws);
    const bool keep = m_shadowCache.m_valid && key == m_shadowCache.m_sceneryKey &&
                      std::memcmp(window, m_shadowCache.m_window, sizeof window) == 0;
    m_shadowCache.m_valid = false;
    std::copy(window, window + 4, m_shadowCache.m_window);
    BeginShadowPass(keep);
    if (!m_passOpen) return;
    WriteFrameBlock(SHADOW_BLOCK, lightBlock);
    BindShadowWindow(window);
    const CMatrix toClip = ShadowTexelMatrix(lightBlock, window);
    const std::int32_t width = m_sizes.m_shadowWidth, height = m_sizes.m_shadowHeight;
    bool complete = true;
    if (!keep) {
        ++m_shadowCache.m_redraws;
        complete = DrawObjects(draws, false);
    } else {
        // Back to the scenery alone where last frame's characters were, one
        // character's rectangle at a time (their union may span far more
        // texels when they stand apart). Where two overlap, the second
        // clears and draws again what the first drew: the same depths.
        for (const CPixelRect& rect : m_shadowCache.m_charactersRects) {
            auto x = static_cast<std::uint32_t>(rect.m_x0), y = static_cast<std::uint32_t>(rect.m_y0);
            auto w = static_cast<std::uint32_t>(rect.m_x1 - rect.m_x0), h = static_cast<std::uint32_t>(rect.m_y1 - rect.m_y0);
            m_commandList->ClearRect(x, y, w, h);
            m_commandList->SetScissor(x, y, w, h);
            complete = DrawObjects(draws, false, false, &rect, &toClip) && complete;
        }
        m_commandList->SetViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
    complete = DrawObjects(draws, true) && complete;
    // Where the characters' depths now are, to be undone next frame; one
    // texel more all round for rounding.
    m_shadowCache.m_charactersRects.clear();
    for (const CDrawObject& object : draws.Objects(CDrawList::Layer::Characters)) {
        CPixelRect rect = ProjectBox(object.m_box, toClip, width, height, 1);
        if (!rect.IsEmpty()) m_shadowCache.m_charactersRects.push_back(rect);
    }
    m_shadowCache.m_sceneryKey = key;
    m_shadowCache.m_valid = complete;
    EndShadowPass();
}

// platform::window's colour key: the pixels of a top-level window that show
// exactly the key colour are cut out of the window's shape, so they are
// see-through and let clicks pass to what lies below.
#include "platform/gdi/draw.h"
#include "platform/window/window_state.h"

#include <algorithm>
#include <cstring>

namespace platform::window::detail {

namespace {

// 1 for every shown pixel of the window; the presented image of a view is
// opaque as a whole, painted bitmaps are cut where they show the key.
void MarkTree(const CWindowRecord& record, std::uint32_t key, std::vector<std::uint8_t>& mask, std::int32_t maskWidth,
              std::int32_t maskHeight, const gdi::CRect& clip) {
    if (!record.m_visible) return;
    gdi::CRect rect = RectInTopLevel(record);
    gdi::CRect visible = gdi::Intersect(gdi::Intersect(rect, clip), gdi::CRect{0, 0, maskWidth, maskHeight});
    bool painted = record.m_image.IsEmpty();
    for (std::int32_t y = visible.m_y; y < visible.m_y + visible.m_height; ++y) {
        std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth);
        for (std::int32_t x = visible.m_x; x < visible.m_x + visible.m_width; ++x) {
            std::int32_t sx = x - rect.m_x, sy = y - rect.m_y;
            bool inSurface = sx < record.m_surface.Width() && sy < record.m_surface.Height();
            row[x] = painted && inSurface ? ((record.m_surface.Pixel(sx, sy) & 0xFFFFFFu) != key) : 1;
        }
    }
    for (Handle child : record.m_children)
        if (const CWindowRecord* childRecord = Find(child)) MarkTree(*childRecord, key, mask, maskWidth, maskHeight, visible);
}

}  // namespace

std::vector<std::uint8_t> ComputeShapeMask(const CWindowRecord& top, std::uint32_t key) {
    std::int32_t width = top.m_rect.m_width, height = top.m_rect.m_height;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    MarkTree(top, key, mask, width, height, gdi::CRect{0, 0, width, height});
    return mask;
}

void UpdateShape(CWindowRecord& top) {
    CTopLevel& state = *top.m_top;
    if (!state.m_colorKey || !state.m_shapeMayHaveChanged) return;
    state.m_shapeMayHaveChanged = false;
    std::int32_t width = top.m_rect.m_width, height = top.m_rect.m_height;
    std::vector<std::uint8_t> mask = ComputeShapeMask(top, *state.m_colorKey);
    if (mask == state.m_shapeMask && width == state.m_shapeWidth && height == state.m_shapeHeight) return;
    if (!SetWindowShape(state.m_sdlWindow.get(), mask, width, height)) return;
    state.m_shapeMask = std::move(mask);
    state.m_shapeWidth = width;
    state.m_shapeHeight = height;
}

}  // namespace platform::window::detail

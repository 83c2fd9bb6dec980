// platform::window's composition: the bitmaps of a top-level window and its
// children drawn with SDL_Renderer, children clipped to their parents.
#include "platform/gdi/draw.h"
#include "platform/gdi/upscale.h"
#include "platform/window/window_state.h"

#include <cstring>

namespace platform::window::detail {

namespace {

// The texture showing content, remade when the content changed size.
SDL_Texture* TextureFor(CTopLevel& top, Handle window, const gdi::CBitmap& content, bool& fresh) {
    CTextureSlot& slot = top.m_textures[window];
    fresh = false;
    if (!slot.m_texture || slot.m_width != content.Width() || slot.m_height != content.Height()) {
        slot.m_texture.reset(SDL_CreateTexture(top.m_renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, content.Width(), content.Height()));
        slot.m_width = content.Width();
        slot.m_height = content.Height();
        fresh = true;
        if (slot.m_texture) SDL_SetTextureScaleMode(slot.m_texture.get(), SDL_ScaleModeLinear);
    }
    return slot.m_texture.get();
}

void Upload(SDL_Texture* texture, const gdi::CBitmap& content) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    for (std::int32_t y = 0; y < content.Height(); ++y)
        std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch),
                    content.Row(y), static_cast<std::size_t>(content.Width()) * 4);
    SDL_UnlockTexture(texture);
}

// What shows in the window: its painted bitmap, or the image presented to
// it. An image smaller than the window both ways (the 3D view drawn below
// 100 %) is brought to the window's size here with the sharp upscale, once
// per new image, and then shown as it is; any other size is scaled by the
// renderer's linear filter.
const gdi::CBitmap& ShownContent(CTopLevel& top, CWindowRecord& record, const gdi::CRect& rect) {
    if (record.m_image.IsEmpty()) return record.m_surface;
    const gdi::CBitmap& image = record.m_image;
    if (image.Width() >= rect.m_width || image.Height() >= rect.m_height) return image;
    gdi::CBitmap& upscaled = top.m_textures[record.m_handle].m_upscaled;
    if (upscaled.Width() != rect.m_width || upscaled.Height() != rect.m_height) {
        upscaled = gdi::CBitmap(rect.m_width, rect.m_height);
        record.m_contentChanged = true;
    }
    if (record.m_contentChanged) gdi::UpscaleSharp(image, upscaled);
    return upscaled;
}

SDL_Rect ToSdl(const gdi::CRect& rect) { return SDL_Rect{rect.m_x, rect.m_y, rect.m_width, rect.m_height}; }

// Draws record (a presented image scaled into its rectangle, else its painted
// bitmap) and then its children, all inside clip.
void DrawTree(CTopLevel& top, CWindowRecord& record, const gdi::CRect& clip) {
    if (!record.m_visible) return;
    gdi::CRect rect = RectInTopLevel(record);
    gdi::CRect visible = gdi::Intersect(rect, clip);
    if (visible.m_width == 0 || visible.m_height == 0) return;
    const gdi::CBitmap& content = ShownContent(top, record, rect);
    if (!content.IsEmpty()) {
        bool fresh = false;
        if (SDL_Texture* texture = TextureFor(top, record.m_handle, content, fresh)) {
            if (fresh || record.m_contentChanged) Upload(texture, content);
            SDL_Rect clipRect = ToSdl(visible), target = ToSdl(rect);
            SDL_RenderSetClipRect(top.m_renderer.get(), &clipRect);
            SDL_RenderCopy(top.m_renderer.get(), texture, nullptr, &target);
        }
    }
    record.m_contentChanged = false;
    for (Handle child : record.m_children)
        if (CWindowRecord* childRecord = Find(child)) DrawTree(top, *childRecord, visible);
}

bool Render(CWindowRecord& record) {
    CTopLevel& top = *record.m_top;
    SDL_Renderer* renderer = top.m_renderer.get();
    if (!renderer) return false;
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    DrawTree(top, record, gdi::CRect{0, 0, record.m_rect.m_width, record.m_rect.m_height});
    SDL_RenderSetClipRect(renderer, nullptr);
    top.m_needsComposition = false;
    return true;
}

}  // namespace

void Compose(CWindowRecord& top) {
    if (Render(top)) SDL_RenderPresent(top.m_top->m_renderer.get());
}

gdi::CBitmap ReadComposed(CWindowRecord& top) {
    if (!Render(top)) return gdi::CBitmap();
    int width = 0, height = 0;
    SDL_Renderer* renderer = top.m_top->m_renderer.get();
    gdi::CBitmap result;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) == 0 && width > 0 && height > 0) {
        result = gdi::CBitmap(width, height);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, result.Bits(), width * 4) != 0)
            result = gdi::CBitmap();
    }
    SDL_RenderPresent(renderer);
    return result;
}

}  // namespace platform::window::detail

namespace platform::window {

gdi::CBitmap ReadScreen(Handle window) {
    detail::CWindowRecord* record = detail::Find(window);
    if (!record || !record->m_top) return gdi::CBitmap();
    return detail::ReadComposed(*record);
}

}  // namespace platform::window

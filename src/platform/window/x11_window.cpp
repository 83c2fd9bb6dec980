// What a top-level window needs of X11 that SDL does not offer: its shape
// set directly with the shape extension, and its contents kept in place
// when it is resized.
//
// SDL's own shaped windows are parked off-screen whenever their size changes
// and come back only with the next shape, so every maximise or restore showed
// the desktop (black under a bare X server) until the window had been painted
// anew at its new size. A plain window shaped here stays where it is: with
// north-west bit gravity the server keeps the old picture in the part that
// remains, until the next composition replaces it.
#include "platform/window/window_state.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

#include <cstddef>

namespace platform::window::detail {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
struct CX11Window {
    Display* m_display = nullptr;
    Window m_window = 0;
};

CX11Window X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return CX11Window{info.info.x11.display, info.info.x11.window};
}

// The mask as an X bitmap: rows padded to whole bytes, the leftmost pixel in
// the lowest bit, as XCreateBitmapFromData reads it.
std::vector<char> BitmapBits(const std::vector<std::uint8_t>& mask, std::int32_t width, std::int32_t height) {
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<char> bits(stride * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        char* out = bits.data() + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x)
            if (row[x]) out[x / 8] = static_cast<char>(out[x / 8] | (1 << (x % 8)));
    }
    return bits;
}
#endif

}  // namespace

bool CanShapeWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    CX11Window x11 = X11WindowOf(window);
    int eventBase = 0, errorBase = 0;
    return x11.m_display && XShapeQueryExtension(x11.m_display, &eventBase, &errorBase);
#else
    (void)window;
    return false;
#endif
}

bool SetWindowShape(SDL_Window* window, const std::vector<std::uint8_t>& mask, std::int32_t width, std::int32_t height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    CX11Window x11 = X11WindowOf(window);
    if (!x11.m_display || width <= 0 || height <= 0 ||
        mask.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    std::vector<char> bits = BitmapBits(mask, width, height);
    Pixmap bitmap = XCreateBitmapFromData(x11.m_display, x11.m_window, bits.data(), static_cast<unsigned>(width),
                                          static_cast<unsigned>(height));
    if (!bitmap) return false;
    // The bounding shape also bounds input: clicks on cut pixels pass through.
    XShapeCombineMask(x11.m_display, x11.m_window, ShapeBounding, 0, 0, bitmap, ShapeSet);
    XFreePixmap(x11.m_display, bitmap);
    XFlush(x11.m_display);
    return true;
#else
    (void)window, (void)mask, (void)width, (void)height;
    return false;
#endif
}

void KeepContentsOnResize(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    CX11Window x11 = X11WindowOf(window);
    if (!x11.m_display) return;
    XSetWindowAttributes attributes{};
    attributes.bit_gravity = NorthWestGravity;
    XChangeWindowAttributes(x11.m_display, x11.m_window, CWBitGravity, &attributes);
#else
    (void)window;
#endif
}

}  // namespace platform::window::detail

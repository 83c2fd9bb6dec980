// platform::window::GetScreenInfo: the primary display's metrics.
#include "platform/window/window.h"

#include <SDL.h>

#include <cmath>

namespace platform::window {

namespace {

// Systems report DPI as whole numbers; a display without a physical size
// reports nonsense, which gives the standard 96.
float PlausibleDpi(float dpi) {
    if (!std::isfinite(dpi) || dpi < 48.0f || dpi > 480.0f) return 96.0f;
    return std::round(dpi);
}

}  // namespace

CScreenInfo GetScreenInfo() {
    CScreenInfo info;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        info.m_width = mode.w;
        info.m_height = mode.h;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        info.m_workArea = gdi::CRect{usable.x, usable.y, usable.w, usable.h};
    else
        info.m_workArea = gdi::CRect{0, 0, info.m_width, info.m_height};
    float diagonal = 0.0f, horizontal = 0.0f, vertical = 0.0f;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0) {
        info.m_dpiX = PlausibleDpi(horizontal);
        info.m_dpiY = PlausibleDpi(vertical);
    }
    return info;
}

}  // namespace platform::window

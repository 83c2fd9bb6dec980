/*
 * Derives the window's size, position, view rectangle, title-bar buttons and title font from the
 * screen's size, work area and DPI, keeping no state between calls.
 */
#include "app/WindowGeometry.h"

#include <cmath>

namespace {

constexpr std::int32_t BORDER = 8;

// The layout factors are single-precision constants multiplied in double
// precision and truncated, which decides the odd pixel.
std::int32_t Scaled(std::int32_t value, float factor) {
    // For example, 36 x 0.8f: 0.8f widens to 0.800000011920929, the product is 28.80000043, and
    // trunc gives 28.
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(value) * static_cast<double>(factor)));
}

}  // namespace

CWindowGeometry ComputeWindowGeometry(const platform::window::CScreenInfo& screen) {
    CWindowGeometry geometry{};
    geometry.m_dpiX = screen.m_dpiX;
    geometry.m_dpiY = screen.m_dpiY;
    geometry.m_dpiScaleX = screen.m_dpiX / 96.0f;
    geometry.m_dpiScaleY = screen.m_dpiY / 96.0f;
    geometry.m_screenWidth = screen.m_width;
    geometry.m_screenHeight = screen.m_height;
    geometry.m_borderWidth = BORDER;
    geometry.m_borderHeight = BORDER;
    // On a 1920 x 1080 screen this gives a 1371 x 771 window with a 36-pixel title bar, placed at
    // 274, 154.
    geometry.m_windowWidth = static_cast<std::int32_t>(std::trunc(screen.m_width / 1.4));
    geometry.m_windowHeight = static_cast<std::int32_t>(std::trunc(screen.m_height / 1.4));
    geometry.m_titleBarHeight = static_cast<std::int32_t>(std::trunc(screen.m_height / 30.0));
    // A work area that ends at 1040 on a 1080-pixel screen gives 40.
    geometry.m_taskbarHeight = screen.m_height - (screen.m_workArea.m_y + screen.m_workArea.m_height);
    geometry.m_windowX = (screen.m_width - geometry.m_windowWidth) / 2;
    geometry.m_windowY = (screen.m_height - geometry.m_windowHeight) / 2;
    return geometry;
}

platform::gdi::CRect ComputeViewRect(std::int32_t width, std::int32_t height, std::int32_t borderWidth,
                                     std::int32_t borderHeight, std::int32_t titleBarHeight) {
    // For a 1371 x 771 window with border 8 and title bar 36: {4, 36, 1363, 731}.
    return platform::gdi::CRect{borderWidth / 2, titleBarHeight, width - borderWidth,
                                height - borderHeight / 2 - titleBarHeight};
}

CButtonLayout ComputeButtonLayout(std::int32_t width, std::int32_t titleBarHeight) {
    CButtonLayout layout{};
    layout.m_size = Scaled(titleBarHeight, 0.8f);
    layout.m_top = Scaled(titleBarHeight, 0.1f);
    layout.m_gap = Scaled(titleBarHeight, 0.3f);
    // With a 36-pixel bar and width 1371: size 28, top 3 and gap 10, with the buttons at 1325,
    // 1287 and 1249.
    layout.m_closeX = width - Scaled(titleBarHeight, 0.5f) - layout.m_size;
    layout.m_maximizeX = layout.m_closeX - layout.m_size - layout.m_gap;
    layout.m_minimizeX = layout.m_maximizeX - layout.m_gap - layout.m_size;
    return layout;
}

float ComputeTitleFontPoints(std::int32_t titleBarHeight, float dpiScaleX) {
    // At 144 DPI (scale 1.5), a 36-pixel bar gives 18 / 1.5 = 12 points.
    return (static_cast<float>(titleBarHeight) * 0.5f) / dpiScaleX;
}

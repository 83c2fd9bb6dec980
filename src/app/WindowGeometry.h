// The main window's geometry, computed from the screen by pure functions so
// that any screen can be tried without one.
//
// The restored window is centred at 1/1.4 of the screen size; the title bar
// is 1/30 of the screen height and is the unit of the button layout and the
// title font. All values are physical pixels (the program is DPI aware).
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/window/window.h"

#include <cstdint>

struct CWindowGeometry {
    std::int32_t m_screenWidth, m_screenHeight;
    std::int32_t m_borderWidth, m_borderHeight;  // frame allowance around the view, both 8
    std::int32_t m_taskbarHeight;                // screen height minus the bottom of the work area
    std::int32_t m_windowWidth, m_windowHeight;  // restored size
    std::int32_t m_windowX, m_windowY;           // restored position
    std::int32_t m_titleBarHeight;
    float m_dpiX, m_dpiY;
    float m_dpiScaleX, m_dpiScaleY;  // DPI / 96
};

CWindowGeometry ComputeWindowGeometry(const platform::window::CScreenInfo& screen);

// The view's rectangle inside a window of width x height: a 4-pixel strip is
// left free at the left, right and bottom (half the border), for the frame.
platform::gdi::CRect ComputeViewRect(std::int32_t width, std::int32_t height, std::int32_t borderWidth,
                                     std::int32_t borderHeight, std::int32_t titleBarHeight);

// The three S x S title-bar buttons at the right end of a window of width.
struct CButtonLayout {
    std::int32_t m_size;      // S
    std::int32_t m_top;       // Y
    std::int32_t m_gap;       // G
    std::int32_t m_closeX;    // X1
    std::int32_t m_maximizeX; // X2
    std::int32_t m_minimizeX; // X3
};
CButtonLayout ComputeButtonLayout(std::int32_t width, std::int32_t titleBarHeight);

// The title font's em size in points: half the title bar, in pixels at 96 DPI.
float ComputeTitleFontPoints(std::int32_t titleBarHeight, float dpiScaleX);

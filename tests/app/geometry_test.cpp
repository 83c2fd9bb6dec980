/*
 * Checks, for three screens, that the window geometry computed from a screen's size, work area and
 * DPI, and the view rectangle, title-bar buttons and title font derived from it, all match fixed
 * expected numbers. Each GeometryCase holds one screen and the values expected from it. The one
 * parameterised test feeds that screen to ComputeWindowGeometry and passes the result's size and
 * title bar on to the other three computations, so a wrong window value also shows up in every
 * later comparison.
 */
#include "app/WindowGeometry.h"

#include <gtest/gtest.h>

namespace {

struct GeometryCase {
    const char* m_name;
    platform::window::CScreenInfo m_screen;
    CWindowGeometry m_window;  // the fields compared below
    platform::gdi::CRect m_view;
    CButtonLayout m_buttons;
    float m_fontPoints;
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

}  // namespace

TEST_P(Geometry, FollowsTheScreen) {
    const GeometryCase& c = GetParam();
    CWindowGeometry g = ComputeWindowGeometry(c.m_screen);
    EXPECT_EQ(g.m_windowWidth, c.m_window.m_windowWidth);
    EXPECT_EQ(g.m_windowHeight, c.m_window.m_windowHeight);
    EXPECT_EQ(g.m_windowX, c.m_window.m_windowX);
    EXPECT_EQ(g.m_windowY, c.m_window.m_windowY);
    EXPECT_EQ(g.m_titleBarHeight, c.m_window.m_titleBarHeight);
    EXPECT_EQ(g.m_taskbarHeight, c.m_window.m_taskbarHeight);
    // The border is 8 in every case, so it is checked as a constant instead of being carried in
    // the table.
    EXPECT_EQ(g.m_borderWidth, 8);
    EXPECT_EQ(g.m_borderHeight, 8);
    // In the first case the expected rectangle 4, 36, 1363, 731 is the 1371 × 771 window less 8
    // across, and less its 36 title bar and 4 more down.
    EXPECT_EQ(ComputeViewRect(g.m_windowWidth, g.m_windowHeight, g.m_borderWidth, g.m_borderHeight, g.m_titleBarHeight),
              c.m_view);
    // The expected buttons sit one size plus one gap apart: 1325 − 1287 = 28 + 10 in the first
    // case.
    CButtonLayout b = ComputeButtonLayout(g.m_windowWidth, g.m_titleBarHeight);
    EXPECT_EQ(b.m_size, c.m_buttons.m_size);
    EXPECT_EQ(b.m_top, c.m_buttons.m_top);
    EXPECT_EQ(b.m_gap, c.m_buttons.m_gap);
    EXPECT_EQ(b.m_closeX, c.m_buttons.m_closeX);
    EXPECT_EQ(b.m_maximizeX, c.m_buttons.m_maximizeX);
    EXPECT_EQ(b.m_minimizeX, c.m_buttons.m_minimizeX);
    // The expected points are half the title bar times 96 over the DPI: 36 / 2 = 18 at 96, and 48
    // / 2 × 96 / 144 = 16 at 144. FLOAT_EQ allows a few units in the last place.
    EXPECT_FLOAT_EQ(ComputeTitleFontPoints(g.m_titleBarHeight, g.m_dpiScaleX), c.m_fontPoints);
}

// Window: width, height, x, y, title bar, task bar. Buttons: S, Y, G, X1 (close), X2 (maximise), X3 (minimise).
INSTANTIATE_TEST_SUITE_P(
    Screens, Geometry,
    ::testing::Values(
        GeometryCase{"FullHd96Dpi", {1920, 1080, {0, 0, 1920, 1040}, 96.0f, 96.0f},
                     {0, 0, 0, 0, 40, 1371, 771, 274, 154, 36, 0, 0, 0, 0}, {4, 36, 1363, 731},
                     {28, 3, 10, 1325, 1287, 1249}, 18.0f},
        // 1.5 x DPI: the same half-bar em, in points at the higher density.
        GeometryCase{"Qhd144Dpi", {2560, 1440, {0, 0, 2560, 1380}, 144.0f, 144.0f},
                     {0, 0, 0, 0, 60, 1828, 1028, 366, 206, 48, 0, 0, 0, 0}, {4, 48, 1820, 976},
                     {38, 4, 14, 1766, 1714, 1662}, 16.0f},
        // The single-precision constants decide here: 25 x 0.8f is just above 20.
        GeometryCase{"Hd96Dpi", {1366, 768, {0, 0, 1366, 768}, 96.0f, 96.0f},
                     {0, 0, 0, 0, 0, 975, 548, 195, 110, 25, 0, 0, 0, 0}, {4, 25, 967, 519},
                     {20, 2, 7, 943, 916, 889}, 12.5f}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.m_name); });

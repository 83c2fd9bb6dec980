// CMainWindow's painting: background, title bar, frame and title text, drawn
// into the off-screen bitmap and copied to the window in one piece.
#include "app/CMainWindow.h"
#include "app/WindowGeometry.h"
#include "platform/gdi/draw.h"

namespace gdi = platform::gdi;

namespace {

constexpr std::u16string_view TITLE_TEXT = u"Quellaret ver1.03";
// Not found on most systems; the text then falls back to sans-serif.
constexpr std::u16string_view TITLE_FONT_FAMILY = u"メイリオ";
constexpr float FRAME_PEN_WIDTH = 8.0f;

std::uint32_t OpaqueColor(const std::int32_t (&argb)[4]) { return gdi::ColorFromArgb(255, argb[1], argb[2], argb[3]); }

// The text colour follows the background: each component + 50, wrapping at
// 256; its alpha is the background's.
std::uint32_t TitleTextColor(const std::int32_t (&background)[4]) {
    auto lifted = [](std::int32_t component) { return ((component & 0xFF) + 50) % 256; };
    return gdi::ColorFromArgb(background[0], lifted(background[1]), lifted(background[2]), lifted(background[3]));
}

}  // namespace

void CMainWindow::OnPaint(gdi::CBitmap& target) {
    const std::int32_t width = CurrentWidth(), height = CurrentHeight(), bar = m_geometry.m_titleBarHeight;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    gdi::Clear(m_dib, OpaqueColor(m_bkColor));
    gdi::FillRect(m_dib, gdi::CRect{0, 0, width, bar}, OpaqueColor(m_barColor));
    // Half of the pen lies outside, so the frame shows as a 4-pixel band: the
    // strip the view leaves free.
    std::uint32_t frame = OpaqueColor(m_barColor);
    gdi::DrawLine(m_dib, 0, 0, static_cast<float>(m_geometry.m_windowWidth), 0, FRAME_PEN_WIDTH, frame);
    gdi::DrawLine(m_dib, w, 0, w, h, FRAME_PEN_WIDTH, frame);
    gdi::DrawLine(m_dib, w, h, 0, h, FRAME_PEN_WIDTH, frame);
    gdi::DrawLine(m_dib, 0, h, 0, 0, FRAME_PEN_WIDTH, frame);

    if (!m_titleFont.IsOpen())
        m_titleFont.Open(TITLE_FONT_FAMILY, ComputeTitleFontPoints(bar, m_geometry.m_dpiScaleX), m_geometry.m_dpiX);
    float textX = w / 50.0f, textY = static_cast<float>(bar) * 0.1f;
    gdi::CRect layout{static_cast<std::int32_t>(textX), static_cast<std::int32_t>(textY), width, bar};
    m_titleFont.DrawText(m_dib, TITLE_TEXT, textX, textY, layout, TitleTextColor(m_bkColor));

    gdi::CopyRect(target, 0, 0, m_dib, gdi::CRect{0, 0, width, height});
}

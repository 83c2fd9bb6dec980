// CMainWindow's placement: dragging by the title bar, maximise and restore.
#include "app/CMainWindow.h"
#include "app/WindowGeometry.h"

namespace window = platform::window;
namespace gdi = platform::gdi;

// Any press starts a drag and captures the mouse, so moves and the release still arrive when the
// pointer leaves the window. Only a press above the title bar's height actually moves the window.
void CMainWindow::OnLButtonDown(window::CPoint point) {
    m_isDragging = true;
    m_dragInTitleBar = point.m_y < m_geometry.m_titleBarHeight;
    // Kept in screen coordinates, because the window moves under the pointer and client
    // coordinates would shift with it.
    m_dragPoint = window::ClientToScreen(m_hWnd, point);
    window::SetCapture(m_hWnd);
    Repaint();
}

void CMainWindow::OnMouseMove(window::CPoint point) {
    // A maximised window stays put; a press on the frame below the bar does not drag.
    if (!m_isDragging || !m_dragInTitleBar || m_isMaximized) return;
    window::CPoint screen = window::ClientToScreen(m_hWnd, point);
    // A pointer moving from (100, 10) to (130, 5) shifts the window by +30 and -5. The new point
    // then becomes the base for the next move.
    m_geometry.m_windowX += screen.m_x - m_dragPoint.m_x;
    m_geometry.m_windowY += screen.m_y - m_dragPoint.m_y;
    m_dragPoint = screen;
    window::SetWindowPos(m_hWnd, m_geometry.m_windowX, m_geometry.m_windowY, 0, 0, window::POS_NO_SIZE);
    Repaint();
}

void CMainWindow::OnLButtonUp() {
    // Ends the drag whether or not the window moved.
    window::ReleaseCapture();
    m_isDragging = false;
    m_dragInTitleBar = false;
    Repaint();
}

// Positions come from ComputeButtonLayout for the given width; only the position changes, not the
// size. A button that does not exist is skipped.
void CMainWindow::PlaceButtons(std::int32_t width) {
    CButtonLayout layout = ComputeButtonLayout(width, m_geometry.m_titleBarHeight);
    const std::pair<CCustomButton*, std::int32_t> placements[] = {
        {m_buttonClose.get(), layout.m_closeX},
        {m_buttonMaximize.get(), layout.m_maximizeX},
        {m_buttonMinimize.get(), layout.m_minimizeX},
    };
    for (const auto& [button, x] : placements)
        if (button) window::SetWindowPos(button->m_hWnd, x, layout.m_top, 0, 0, window::POS_NO_SIZE | window::POS_SHOW);
}

// Does nothing before the view exists. The rectangle leaves room for the borders and the title
// bar.
void CMainWindow::PlaceView(std::int32_t width, std::int32_t height) {
    if (!m_view) return;
    gdi::CRect rect = ComputeViewRect(width, height, m_geometry.m_borderWidth, m_geometry.m_borderHeight, m_geometry.m_titleBarHeight);
    window::SetWindowPos(m_view->Handle(), rect.m_x, rect.m_y, rect.m_width, rect.m_height, window::POS_SHOW);
    // Tells the view its new size after its window has been moved and resized.
    m_view->SetViewSize(rect.m_width, rect.m_height);
}

// Maximised lays out the view and buttons for the screen size; restored returns to the kept window
// geometry. Any other size type only repaints.
void CMainWindow::OnSize(window::SizeType sizeType) {
    if (sizeType == window::SizeType::Maximized) {
        m_isMaximized = true;
        PlaceView(m_geometry.m_screenWidth, m_geometry.m_screenHeight);
        PlaceButtons(m_geometry.m_screenWidth);
        // The whole screen, task bar included.
        window::SetWindowPos(m_hWnd, 0, 0, m_geometry.m_screenWidth, m_geometry.m_screenHeight, window::POS_SHOW);
    } else if (sizeType == window::SizeType::Restored) {
        m_isMaximized = false;
        // Dragging moved m_geometry.m_windowX and m_geometry.m_windowY, so this is where it was last dragged to.
        window::SetWindowPos(m_hWnd, m_geometry.m_windowX, m_geometry.m_windowY, m_geometry.m_windowWidth, m_geometry.m_windowHeight, window::POS_SHOW);
        PlaceView(m_geometry.m_windowWidth, m_geometry.m_windowHeight);
        PlaceButtons(m_geometry.m_windowWidth);
    }
    Repaint();
    // Invalidating the view and updating it makes it redraw at once, in its new size.
    if (m_view) {
        window::Invalidate(m_view->Handle());
        window::UpdateWindow(m_view->Handle());
    }
}

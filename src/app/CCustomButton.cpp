/*
 * Implements the title-bar image button. Create makes a child window whose messages reach
 * OnMessage, which paints the button or handles a left-button press and release. A press captures
 * the mouse and sets m_isPressed, so Paint draws m_imageDown. The release clears it, runs the
 * virtual OnClick and repaints at once. CActionButton's OnClick runs its stored action when it has
 * one.
 */
#include "app/CCustomButton.h"

#include "platform/gdi/draw.h"
#include "platform/gdi/image.h"

namespace window = platform::window;
namespace gdi = platform::gdi;

CCustomButton::~CCustomButton() {
    if (window::IsWindow(m_hWnd)) window::DestroyWindow(m_hWnd);
}

bool CCustomButton::Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           window::Handle parent) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_hWnd = window::CreateChild(parent, gdi::CRect{x, y, width, height},
                                 &window::ForwardToObject<CCustomButton, &CCustomButton::OnMessage>);
    if (!window::IsWindow(m_hWnd)) return false;
    window::SetUserData(m_hWnd, this);
    window::ShowWindow(m_hWnd, window::ShowCommand::Show);
    return true;
}

bool CCustomButton::LoadImages(std::u16string_view path, std::u16string_view pathDown) {
    m_image = platform::image::LoadImageFile(path);
    m_imageDown = platform::image::LoadImageFile(pathDown);
    // Both files are loaded even when the first fails, so a single missing picture still leaves
    // the other usable.
    return !m_image.IsEmpty() && !m_imageDown.IsEmpty();
}

bool CCustomButton::Paint(gdi::CBitmap& target) const {
    // The rectangle starts at m_drawX, m_drawY inside the button, not at m_x, m_y, which are
    // parent coordinates.
    gdi::CRect rect{m_drawX, m_drawY, m_width, m_height};
    gdi::FillRect(target, rect, gdi::ColorFromArgb(m_bkColor[0], m_bkColor[1], m_bkColor[2], m_bkColor[3]));
    gdi::DrawImageScaled(target, m_isPressed ? m_imageDown : m_image, rect);
    return true;
}

bool CCustomButton::OnClick() { return true; }

void CCustomButton::OnLButtonDown() {
    window::SetCapture(m_hWnd);
    m_isPressed = true;
    // The pressed picture shows at once, not at the next idle moment.
    window::Invalidate(m_hWnd);
    window::UpdateWindow(m_hWnd);
}

void CCustomButton::OnLButtonUp() {
    window::ReleaseCapture();
    // Cleared before OnClick, so the repaint after the action shows the normal picture.
    m_isPressed = false;
    OnClick();
    window::Invalidate(m_hWnd);
    window::UpdateWindow(m_hWnd);
}

void CCustomButton::OnMessage(const window::CMessage& message) {
    switch (message.m_kind) {
    case window::MessageKind::Paint:
        Paint(window::BeginPaint(m_hWnd));
        window::EndPaint(m_hWnd);
        break;
    case window::MessageKind::LButtonDown: OnLButtonDown(); break;
    case window::MessageKind::LButtonUp: OnLButtonUp(); break;
    default: break;
    }
}

bool CActionButton::OnClick() {
    // An empty std::function would throw bad_function_call if called, so a button built without an
    // action does nothing.
    if (m_action) m_action();
    return true;
}

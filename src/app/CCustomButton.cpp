#include "app/CCustomButton.h"

#include "app/CMainWindow.h"
#include "platform/draw.h"
#include "platform/image.h"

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
    m_hWnd = window::CreateChild(parent, gdi::CRect{x, y, width, height}, &CCustomButton::WindowProc);
    window::SetUserData(m_hWnd, this);
    window::ShowWindow(m_hWnd, window::ShowCommand::Show);
    return true;
}

bool CCustomButton::LoadImages(std::u16string_view path, std::u16string_view pathDown) {
    m_image = platform::image::LoadImageFile(path);
    m_imageDown = platform::image::LoadImageFile(pathDown);
    return true;
}

bool CCustomButton::Paint(gdi::CBitmap& target) const {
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
    m_isPressed = false;
    OnClick();
    window::Invalidate(m_hWnd);
    window::UpdateWindow(m_hWnd);
}

void CCustomButton::WindowProc(window::Handle handle, const window::CMessage& message) {
    auto* button = static_cast<CCustomButton*>(window::GetUserData(handle));
    if (!button) return;
    switch (message.m_kind) {
    case window::MessageKind::Paint:
        button->Paint(window::BeginPaint(handle));
        window::EndPaint(handle);
        break;
    case window::MessageKind::LButtonDown: button->OnLButtonDown(); break;
    case window::MessageKind::LButtonUp: button->OnLButtonUp(); break;
    default: break;
    }
}

bool CButtonClose::OnClick() {
    g_app->SaveSettingsAndQuit();
    return true;
}

bool CButtonMaximize::OnClick() {
    // The Size message that follows lays the window out and sets the flag too.
    if (g_app->m_isMaximized) {
        window::ShowWindow(g_app->m_hWnd, window::ShowCommand::Restore);
        g_app->m_isMaximized = false;
    } else {
        window::ShowWindow(g_app->m_hWnd, window::ShowCommand::Maximize);
        g_app->m_isMaximized = true;
    }
    return true;
}

bool CButtonMinimize::OnClick() {
    window::ShowWindow(g_app->m_hWnd, window::ShowCommand::Minimize);
    return true;
}

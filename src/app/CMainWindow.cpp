#include "app/CMainWindow.h"
#include "game/CGameWorld.h"
#include "game/GameContent.h"

#include "app/SettingsLocation.h"
#include "app/WindowGeometry.h"
#include "render/CCamera.h"
#include "platform/base/fs.h"

#include <cassert>
#include <cstdio>

namespace window = platform::window;
namespace gdi = platform::gdi;

namespace {

// The placeholders that config.ini's colours replace right after loading.
constexpr std::int32_t PLACEHOLDER_BK_COLOR[4] = {255, 180, 150, 150};
constexpr std::int32_t PLACEHOLDER_BAR_COLOR[4] = {255, 100, 70, 70};

void CopyColor(std::int32_t (&target)[4], const std::int32_t (&source)[4]) {
    for (int i = 0; i < 4; ++i) target[i] = source[i];
}

}  // namespace

CMainWindow::CMainWindow() : CMainWindow(window::GetScreenInfo()) {}

CMainWindow::CMainWindow(const window::CScreenInfo& screen) {
    m_startDir.Assign(platform::fs::GetCurrentDir());
    m_geometry = ComputeWindowGeometry(screen);
    m_colorKey[0] = m_colorKey[1] = m_colorKey[2] = 255;
    CopyColor(m_bkColor, PLACEHOLDER_BK_COLOR);
    CopyColor(m_barColor, PLACEHOLDER_BAR_COLOR);

    // A missing config.ini leaves the defaults; only two colours are used.
    m_config = std::make_unique<CConfig>();
    m_config->Load(TheSettingsPlace().m_readFrom);
    CopyColor(m_bkColor, m_config->m_bkColor);
    CopyColor(m_barColor, m_config->m_barColor);
}

CMainWindow::~CMainWindow() {
    // The watcher reaches into the view's scene: it stops first. Then the
    // frame timer stops (joining its thread) and the GPU is waited for before
    // the view, its renderer and its scene are freed.
    m_session->StopWatching();
    m_view.reset();
    m_session->FinishRecording();
    m_session.reset();
    m_buttonClose.reset();
    m_buttonMaximize.reset();
    m_buttonMinimize.reset();
    if (window::IsWindow(m_hWnd)) window::DestroyWindow(m_hWnd);
}

bool CMainWindow::Initialize() {
    // Each step is complete before the next begins.
    if (!CreateMainWindow()) return false;
    // The 3D view with its renderer, registry and camera, in the view
    // rectangle for the restored size; the camera takes the window's aspect.
    CreateView();
    m_session->CreateSound();
    m_dibWidth = m_geometry.m_screenWidth;
    m_dibHeight = m_geometry.m_screenHeight;
    m_dib = gdi::CBitmap(m_dibWidth, m_dibHeight, gdi::CBitmap::RowOrder::BottomUp);
    // A button that could not be made is missing from the bar; the rest still works.
    CreateButtons();
    // The scene script builds the world; then the music starts.
    if (m_view) m_session->BuildWorld(*m_view);
    if (m_view && m_session->Options().m_watch) m_session->StartWatching(*m_view, m_hWnd);
    if (m_view && m_session->Options().m_colliders) m_view->SetColliderOverlay(true);
    m_session->StartMusic();
    window::ShowWindow(m_hWnd, window::ShowCommand::Show);
    // The frame timer starts last, so that its first tick sees the whole scene.
    if (m_view) m_view->StartFrameTimer();
    Repaint();
    return true;
}

bool CMainWindow::CreateMainWindow() {
    window::CTopLevelDesc desc;
    desc.m_title = u"ModelViewer";
    desc.m_rect = gdi::CRect{m_geometry.m_windowX, m_geometry.m_windowY, m_geometry.m_windowWidth, m_geometry.m_windowHeight};
    desc.m_proc = &window::ForwardToObject<CMainWindow, &CMainWindow::OnMessage>;
    desc.m_colorKey = static_cast<std::uint32_t>(gdi::ColorFromArgb(0, m_colorKey[0], m_colorKey[1], m_colorKey[2]));
    m_hWnd = window::CreateTopLevel(desc);
    if (!window::IsWindow(m_hWnd)) return false;
    window::SetUserData(m_hWnd, this);
    return true;
}

void CMainWindow::CreateView() {
    m_view = std::make_unique<CDispWindow>();
    gdi::CRect rect = ComputeViewRect(m_geometry.m_windowWidth, m_geometry.m_windowHeight, m_geometry.m_borderWidth, m_geometry.m_borderHeight, m_geometry.m_titleBarHeight);
    m_view->Create(m_hWnd, rect.m_x, rect.m_y, rect.m_width, rect.m_height);
    m_view->Camera()->m_aspect = static_cast<float>(m_geometry.m_windowWidth) / static_cast<float>(m_geometry.m_windowHeight);
}

bool CMainWindow::CreateButtons() {
    CButtonLayout layout = ComputeButtonLayout(m_geometry.m_windowWidth, m_geometry.m_titleBarHeight);
    auto create = [&](CCustomButton& button, std::int32_t x, const content::CButtonPictures& pictures) {
        const std::int32_t opaqueBlack[4] = {255, 0, 0, 0};
        CopyColor(button.m_bkColor, opaqueBlack);
        if (!button.Create(x, layout.m_top, layout.m_size, layout.m_size, m_hWnd)) return false;
        button.LoadImages(pictures.m_normal, pictures.m_pressed);  // a missing picture leaves a black button that still acts
        return true;
    };
    m_buttonClose = std::make_unique<CButtonClose>([this] { SaveSettingsAndQuit(); });
    m_buttonMaximize = std::make_unique<CButtonMaximize>([this] { ToggleMaximized(); });
    m_buttonMinimize = std::make_unique<CButtonMinimize>([this] { Minimize(); });
    bool created = create(*m_buttonClose, layout.m_closeX, content::CLOSE_BUTTON);
    created &= create(*m_buttonMaximize, layout.m_maximizeX, content::MAXIMIZE_BUTTON);
    created &= create(*m_buttonMinimize, layout.m_minimizeX, content::MINIMIZE_BUTTON);
    return created;
}

void CMainWindow::SaveSettingsAndQuit() {
    if (m_config) {
        // Model loading moves the current directory; a relative settings path means the start directory.
        platform::fs::SetCurrentDir(m_startDir.View());
        SaveSettings(*m_config);
    }
    window::PostQuit(1);
}

void CMainWindow::Repaint() {
    window::Invalidate(m_hWnd);
    window::UpdateWindow(m_hWnd);
}

void CMainWindow::OnMessage(const window::CMessage& message) {
    switch (message.m_kind) {
    case window::MessageKind::Paint:
        OnPaint(window::BeginPaint(m_hWnd));
        window::EndPaint(m_hWnd);
        break;
    case window::MessageKind::Size: OnSize(message.m_sizeType); break;
    case window::MessageKind::LButtonDown: OnLButtonDown(window::CPoint{message.m_x, message.m_y}); break;
    case window::MessageKind::MouseMove: OnMouseMove(window::CPoint{message.m_x, message.m_y}); break;
    case window::MessageKind::LButtonUp: OnLButtonUp(); break;
    // Closing by the window manager, the close shortcut or a signal ends the
    // program the way the close button does, settings saved.
    case window::MessageKind::Close: SaveSettingsAndQuit(); break;
    case window::MessageKind::Command:
        if (message.m_command == CModelWatcher::RELOAD_COMMAND && m_session->Watcher()) m_session->Watcher()->ReloadChanged();
        break;
    default: break;
    }
}

void CMainWindow::ToggleMaximized() {
    // The Size message that follows lays the window out and sets the flag too.
    m_isMaximized = !m_isMaximized;
    window::ShowWindow(m_hWnd, m_isMaximized ? window::ShowCommand::Maximize : window::ShowCommand::Restore);
}

void CMainWindow::Minimize() { window::ShowWindow(m_hWnd, window::ShowCommand::Minimize); }

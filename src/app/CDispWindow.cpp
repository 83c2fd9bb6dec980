#include "app/CDispWindow.h"

#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "render/CCamera.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"

#include <chrono>

namespace window = platform::window;

CDispWindow::CDispWindow() = default;

CDispWindow::~CDispWindow() {
    StopFrameTimer();
    if (m_renderer && m_renderer->m_device) m_renderer->m_device->WaitIdle();
    // Scene objects hold GPU buffers of the renderer's device: they go first.
    m_registry.reset();
    m_renderer.reset();
    m_camera.reset();
    if (window::IsWindow(m_hWnd)) window::DestroyWindow(m_hWnd);
}

bool CDispWindow::Create(window::Handle parent, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height) {
    m_hWnd = window::CreateChild(parent, platform::gdi::CRect{x, y, width, height},
                                 &window::ForwardToObject<CDispWindow, &CDispWindow::OnMessage>);
    if (window::IsWindow(m_hWnd)) window::SetUserData(m_hWnd, this);
    m_renderWidth = 1920;
    m_renderHeight = 1080;
    m_renderer = std::make_unique<CRenderer>();
    m_renderer->Initialize(m_renderWidth, m_renderHeight);
    // The device builds its shader code while the scene loads and the window first paints.
    m_renderer->WarmUp();
    m_registry = std::make_unique<CModelRegistry>(m_renderer.get(), this);
    m_camera = std::make_unique<CCamera>();
    m_camera->m_width = m_renderWidth;
    m_camera->m_height = m_renderHeight;
    m_camera->m_aspect = static_cast<float>(m_renderWidth) / static_cast<float>(m_renderHeight);
    m_camera->m_fovDegrees = 45.0f;
    m_camera->m_targetLift = 0.2f;
    m_camera->m_lightPos[0] = -15.0f;
    m_camera->m_lightPos[1] = 15.0f;
    m_camera->m_lightPos[2] = 15.0f;
    if (window::IsWindow(m_hWnd)) window::ShowWindow(m_hWnd, window::ShowCommand::Show);
    return true;
}

void CDispWindow::StartFrameTimer() {
    if (m_timer.IsRunning()) return;
    m_timer.Start(std::chrono::milliseconds(30), [this] { OnFrame(); });
}

void CDispWindow::StopFrameTimer() { m_timer.Stop(); }

bool CDispWindow::OnFrame() {
    std::lock_guard<std::mutex> lock(m_sceneLock);
    m_renderer->BeginFrame();
    if (m_gameLogic) m_gameLogic();
    RenderShadowPass();
    RenderMainPass();
    m_renderer->CompositeAndPresent();
    // The picture goes to the window, which shows it at its next composition.
    // The window gives back a picture it no longer shows, which takes the next frame.
    if (m_renderer->ReadPresented(m_presented)) m_presented = window::PresentImage(m_hWnd, std::move(m_presented));
    ++m_frameCount;
    return true;
}

void CDispWindow::DrawList(const CList* list) {
    if (!list || !m_renderer->CanDraw()) return;
    for (std::int32_t p = 1; p <= list->m_count; ++p) {
        CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
        if (object && object->m_isVisible == 1 && object->m_currentRenderModel)
            object->m_currentRenderModel->Draw(*m_renderer);
    }
}

void CDispWindow::RenderShadowPass() {
    m_renderer->BeginShadowPass();
    m_camera->PrepareLightConstants(*m_renderer);
    DrawList(m_registry->m_characters);
    DrawList(m_registry->m_scenery);
    m_renderer->EndShadowPass();
}

void CDispWindow::RenderMainPass() {
    m_camera->PrepareSceneConstants(*m_renderer);
    m_renderer->BeginSceneryPass();
    DrawList(m_registry->m_scenery);
    m_renderer->BeginCharacterPass();
    DrawList(m_registry->m_characters);
    m_renderer->EndMainPass();
}

void CDispWindow::Repaint() {
    window::Invalidate(m_hWnd);
    window::UpdateWindow(m_hWnd);
}

void CDispWindow::DispatchToObjects(const window::CMessage& message) {
    std::lock_guard<std::mutex> lock(m_sceneLock);
    // The point as two signed 16-bit client coordinates, x in the low and y
    // in the high 32 bits.
    auto x = static_cast<std::int16_t>(message.m_x), y = static_cast<std::int16_t>(message.m_y);
    std::int64_t point = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) |
                                                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32));
    m_registry->ForEachObject([&](CCharacterBase* object) {
        if (!object) return;
        switch (message.m_kind) {
        case window::MessageKind::KeyDown: object->OnKeyDown(message.m_key); break;
        case window::MessageKind::KeyUp: object->OnKeyUp(message.m_key); break;
        case window::MessageKind::LButtonDown: object->OnLButtonDown(message.m_flags, point); break;
        case window::MessageKind::LButtonUp: object->OnLButtonUp(message.m_flags, point); break;
        case window::MessageKind::RButtonDown: object->OnRButtonDown(message.m_flags, point); break;
        case window::MessageKind::RButtonUp: object->OnRButtonUp(message.m_flags, point); break;
        default: break;
        }
    });
}

void CDispWindow::OnMessage(const window::CMessage& message) {
    switch (message.m_kind) {
    case window::MessageKind::KeyDown:
    case window::MessageKind::KeyUp: DispatchToObjects(message); break;
    case window::MessageKind::LButtonDown:
    case window::MessageKind::RButtonDown:
        DispatchToObjects(message);
        window::SetCapture(m_hWnd);
        Repaint();
        break;
    case window::MessageKind::LButtonUp:
    case window::MessageKind::RButtonUp:
        DispatchToObjects(message);
        window::ReleaseCapture();
        Repaint();
        break;
    case window::MessageKind::MouseMove:
        window::SetFocus(m_hWnd);
        Repaint();
        break;
    case window::MessageKind::Size:
    case window::MessageKind::MouseWheel: Repaint(); break;
    case window::MessageKind::Paint: {
        // Until the first frame arrives (or for good, without a device) the view is black.
        platform::gdi::CBitmap& surface = window::BeginPaint(m_hWnd);
        for (std::int32_t y = 0; y < surface.Height(); ++y) {
            std::uint32_t* row = surface.Row(y);
            for (std::int32_t x = 0; x < surface.Width(); ++x) row[x] = 0xFF000000u;
        }
        window::EndPaint(m_hWnd);
        break;
    }
    default: break;
    }
}

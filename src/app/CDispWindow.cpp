#include "app/CDispWindow.h"

#include "app/FrameStats.h"
#include "platform/sound/sound.h"

#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "render/CCamera.h"
#include "render/CRenderer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace window = platform::window;

CDispWindow::CDispWindow() = default;

CDispWindow::~CDispWindow() {
    StopFrameTimer();
    if (m_renderer) m_renderer->WaitIdle();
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
    // The render size follows the view on a CPU device and is 1920 x 1080 on
    // a GPU (render/RenderSize.h); a view with no pixels yet takes the largest.
    m_renderer = std::make_unique<CRenderer>();
    if (width > 0 && height > 0) m_renderer->InitializeForView(width, height);
    else m_renderer->Initialize(1920, 1080);
    // QR_RENDER_SCALE=50..100 holds the render scale there (measurements,
    // tests); otherwise the controller moves it.
    if (const char* scale = std::getenv("QR_RENDER_SCALE")) m_renderer->HoldRenderScale(std::atoi(scale));
    m_renderer->SetFramesInFlight(true);
    // The device builds its shader code while the scene loads and the window first paints.
    m_renderer->WarmUp();
    m_registry = std::make_unique<CModelRegistry>(m_renderer.get());
    m_camera = std::make_unique<CCamera>(CCamera::GameView(width > 0 ? width : 16, height > 0 ? height : 9));
    if (window::IsWindow(m_hWnd)) window::ShowWindow(m_hWnd, window::ShowCommand::Show);
    return true;
}

void CDispWindow::StartFrameTimer() {
    if (m_timer.IsRunning()) return;
    m_timer.Start(FRAME_PERIOD, [this] { OnFrame(); });
}

void CDispWindow::StopFrameTimer() { m_timer.Stop(); }

void CDispWindow::SetViewSize(std::int32_t width, std::int32_t height) {
    if (m_renderer) m_renderer->SetViewSize(width, height);
}

void CDispWindow::SetColliderOverlay(bool on) {
    m_overlay = on;
    if (m_renderer) m_renderer->SetColliderOverlay(on);
}

bool CDispWindow::OnFrame() {
    const auto tickEnd = std::chrono::steady_clock::now() + FRAME_PERIOD - PRESENT_RESERVE;
    std::lock_guard<std::mutex> lock(m_sceneLock);
    // A frame that did not finish within its own tick goes to the window
    // before this tick's logic and recording, not after them.
    m_renderer->FinishFrame();
    PresentPicture();
    DeliverPendingInput();
    const double cpuBefore = m_stats ? platform::timer::ThreadCpuMs() : 0.0;
    if (m_gameLogic) m_gameLogic();
    const double tickCpuMs = m_stats ? platform::timer::ThreadCpuMs() - cpuBefore : 0.0;
    FillDrawList();
    m_renderer->RenderFrame(m_camera->FrameView(), m_draws);
    // Nothing else is drawn before the next tick, so the frame just sent is
    // waited for until then and shown as soon as it is done: a key shows a
    // tick sooner than when each picture waited for the next tick. Input
    // arriving meanwhile is kept for the next tick, when it takes effect.
    if (m_renderer->FinishFrameWithin(tickEnd - std::chrono::steady_clock::now())) PresentPicture();
    ++m_frameCount;
    if (m_stats) ReportStats(tickCpuMs);
    return true;
}

void CDispWindow::FillDrawList() {
    m_draws.Clear();  // keeps its capacity: no allocation once the scene is built
    AddObjects(m_registry->m_scenery, CDrawList::Layer::Scenery);
    AddObjects(m_registry->m_characters, CDrawList::Layer::Characters);
}

void CDispWindow::AddObjects(const CList* list, CDrawList::Layer layer) {
    if (!list) return;
    const bool overlay = m_overlay;
    for (std::int32_t p = 1; p <= list->m_count; ++p) {
        const CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
        if (!object || object->m_isVisible != 1 || !object->m_currentRenderModel) continue;
        m_draws.Add(layer, *object->m_currentRenderModel, object->m_silhouette);
        if (overlay && object->m_currentColliders) m_draws.AddColliders(*object->m_currentColliders);
    }
}

// The newest finished picture goes to the window, which shows it scaled into
// the view at its next composition and gives back a picture it no longer
// shows, which takes the next one.
void CDispWindow::PresentPicture() {
    if (!m_renderer->TakePicture(m_presented)) return;
    m_presented = window::PresentImage(m_hWnd, std::move(m_presented));
    if (m_stats && m_keyFrame != 0 && m_renderer->TakenPictureFrame() >= m_keyFrame) {
        m_stats->OnKeyShown(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_keyArrived).count());
        m_keyFrame = 0;
    }
    if (m_stats && !m_presentedAny) {
        std::printf("%s\n", CFrameStats::FirstFrameLine(platform::timer::SecondsSinceProcessStart()).c_str());
        std::fflush(stdout);
    }
    m_presentedAny = true;
}

void CDispWindow::EnableStats(std::function<std::uint64_t()> logicTicks) {
    m_logicTicks = std::move(logicTicks);
    m_stats = std::make_unique<CFrameStats>(CFrameStats::Clock::now());
}

void CDispWindow::ReportStats(double tickCpuMs) {
    CFrameSample sample;
    sample.m_renderWidth = m_renderer->RenderWidth();
    sample.m_renderHeight = m_renderer->RenderHeight();
    sample.m_scalePercent = m_renderer->RenderScale();
    CRenderer::CFrameTimings timings{};
    if (m_renderer->LastFrameTimings(&timings)) {
        sample.m_shadowMs = timings.m_shadow;
        sample.m_mainMs = timings.m_main;
        sample.m_compositeMs = timings.m_composite;
        sample.m_readbackMs = timings.m_readback;
    }
    const std::uint64_t ticks = m_logicTicks ? m_logicTicks() : 0;
    sample.m_logicTicks = static_cast<int>(ticks - m_ticksReported);
    m_ticksReported = ticks;
    sample.m_tickCpuMs = tickCpuMs;
    m_stats->OnFrame(sample);
    std::string line;
    if (m_stats->TakeLine(CFrameStats::Clock::now(), platform::sound::UnderrunCount(), &line)) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void CDispWindow::Repaint() {
    window::Invalidate(m_hWnd);
    window::UpdateWindow(m_hWnd);
}

// A message arriving while a tick holds the scene lock does not wait for
// it (the tick may be waiting for the device): it is kept, in order, and the
// next tick hands it on before its logic, which is when it would take effect
// anyway. Otherwise it goes on at once, after any kept before it.
void CDispWindow::DispatchToObjects(const window::CMessage& message) {
    CPendingInput input{message, std::chrono::steady_clock::now()};
    std::unique_lock<std::mutex> scene(m_sceneLock, std::try_to_lock);
    if (!scene.owns_lock()) {
        std::lock_guard<std::mutex> pending(m_pendingLock);
        m_pending.push_back(input);
        return;
    }
    DeliverPendingInput();
    Deliver(input);
}

void CDispWindow::DeliverPendingInput() {
    std::vector<CPendingInput> pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        pending.swap(m_pending);
    }
    for (const CPendingInput& input : pending) Deliver(input);
}

void CDispWindow::Deliver(const CPendingInput& input) {
    const window::CMessage& message = input.m_message;
    // --stats: the first key not yet seen in a picture is timed from its arrival.
    if (m_stats && message.m_kind == window::MessageKind::KeyDown && m_keyFrame == 0) {
        m_keyArrived = input.m_arrived;
        m_keyFrame = m_frameCount + 1;  // the first frame whose logic sees it
    }
    if (m_inputFilter && !m_inputFilter(message)) return;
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
        // Held down, the key repeats: it switches once per press.
        if (message.m_key == OVERLAY_KEY && !m_overlayKeyDown) SetColliderOverlay(!m_overlay);
        if (message.m_key == OVERLAY_KEY) m_overlayKeyDown = true;
        DispatchToObjects(message);
        break;
    case window::MessageKind::KeyUp:
        if (message.m_key == OVERLAY_KEY) m_overlayKeyDown = false;
        DispatchToObjects(message);
        break;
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
        // Focus only: what the view shows is the presented picture, which a
        // repaint would not change.
        window::SetFocus(m_hWnd);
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

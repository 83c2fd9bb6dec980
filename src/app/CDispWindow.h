// CDispWindow: the 3D view — a child window of the main window, the renderer
// (its render size chosen from the view's pixels and the device,
// render/RenderSize.h), the model registry with the scene's objects, the
// camera record, the frame timer and the scene lock.
//
// Use: the application creates it and calls Create with the view rectangle
// (and SetViewSize whenever it lays the view out anew); the scene script
// fills m_registry; StartFrameTimer then runs OnFrame every 30 ms on the
// timer's thread. Each tick: the game's logic (m_gameLogic, the
// update/animate/pose/collide/react steps) while the device may still draw
// the previous frame; then that frame is waited for, the render size follows
// the view and, on a CPU device, the dynamic-resolution controller; the
// shadow pass, the main pass and the composite are recorded and submitted;
// and the previous frame's picture is handed to the window, which shows it
// scaled into its rectangle at the next composition, while the device draws
// this one. A picture thus reaches the window one tick after its logic.
//
// Input: key and mouse-button messages reach every character, then every
// scenery object, through their virtual handlers; mouse buttons capture the
// mouse, and moving the mouse over the view gives it the keyboard focus. The
// view interprets no key itself.
//
// Threads: Create, the window procedure and StopFrameTimer on the main
// thread; OnFrame on the timer's thread. The scene lock keeps a dispatched
// message and a tick apart. Destruction stops the timer (joining its
// thread), waits until the GPU is idle, then frees the scene objects before
// the renderer whose device their GPU buffers come from.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/timer/timer.h"
#include "platform/window/window.h"
#include "render/CRenderer.h"
#include "render/RenderSize.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CCamera;
class CFrameStats;
class CList;
class CModelRegistry;

class CDispWindow {
public:
    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CModelRegistry> m_registry;
    std::unique_ptr<CCamera> m_camera;
    platform::window::Handle m_hWnd = platform::window::NO_WINDOW;
    platform::timer::CPeriodicTimer m_timer;  // the frame timer; running once started
    std::int32_t m_renderWidth = 1920, m_renderHeight = 1080;
    std::mutex m_sceneLock;
    // Steps 2 to 6 of the tick (update, animate, pose, collide, react),
    // installed by whoever builds the scene; nothing when empty.
    std::function<void()> m_gameLogic;
    std::atomic<std::uint64_t> m_frameCount{0};  // ticks run so far; read from any thread
    // Sees every key and mouse-button message before the scene objects do,
    // under the scene lock; false keeps it from them (a replay plays, a
    // recording notes it). Nothing when empty: every message goes through.
    std::function<bool(const platform::window::CMessage&)> m_inputFilter;
    // The view's size in pixels, which the render size follows (written on
    // the main thread, read by the tick).
    std::atomic<std::int32_t> m_viewWidth{0}, m_viewHeight{0};
    CResolutionController m_resolution;  // the render scale on a CPU device

    CDispWindow();
    ~CDispWindow();
    CDispWindow(const CDispWindow&) = delete;
    CDispWindow& operator=(const CDispWindow&) = delete;

    // Creates the child window at (x, y, width, height) in parent, the
    // renderer, the registry and the camera, and shows the window. Always
    // true: without a device the view stays black and the game still runs.
    bool Create(platform::window::Handle parent, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height);
    // Starts the 30 ms frame timer unless it runs; main thread.
    void StartFrameTimer();
    // Stops the timer and waits for a running tick to end; main thread.
    void StopFrameTimer();
    // The view was laid out at this size (main thread); the next tick makes
    // the targets for it.
    void SetViewSize(std::int32_t width, std::int32_t height);

    // One tick, under the scene lock. Returns true.
    bool OnFrame();

    void OnMessage(const platform::window::CMessage& message);

    // --stats: from now on a line of frame statistics a second on standard
    // output, and once the time from the process's start to the first
    // picture; logicTicks tells how many logic ticks the game has run.
    void EnableStats(std::function<std::uint64_t()> logicTicks);

private:
    void DispatchToObjects(const platform::window::CMessage& message);
    // The render models of the list's visible objects, in list order.
    static void CollectDraws(const CList* list, std::vector<const CRenderModel*>* draws);
    void Repaint();
    // Makes the targets anew when the view or the controller's scale asks
    // for another size (the finished picture goes to the window first); true
    // when it did.
    bool FollowRenderSize();
    void PresentFinishedPicture();
    // One frame into the --stats bookkeeping; prints when a line is due.
    void ReportStats(const CRenderer::CFrameTimings* timings, double tickCpuMs);

    platform::gdi::CBitmap m_presented;  // the last frame read back, handed to the window
    CSceneDraws m_draws;                 // this tick's draws, refilled every tick
    int m_drawnScale = render_size::MAX_SCALE;  // of the frame last submitted
    int m_fixedScale = 0;                       // QR_RENDER_SCALE, or 0: the controller's
    std::unique_ptr<CFrameStats> m_stats;       // with --stats
    std::function<std::uint64_t()> m_logicTicks;
    std::uint64_t m_ticksReported = 0;
    bool m_presentedAny = false;
};

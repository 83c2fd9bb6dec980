// CDispWindow: the 3D view — a child window of the main window, the renderer
// (1920 x 1080, whatever the window's size), the model registry with the
// scene's objects, the camera record, the frame timer and the scene lock.
//
// Use: the application creates it and calls Create with the view rectangle;
// the scene script fills m_registry; StartFrameTimer then runs OnFrame every
// 30 ms on the timer's thread. Each tick: frame begin, the game's logic
// (m_gameLogic, the update/animate/pose/collide/react steps), the visible
// objects' render models handed to CRenderer::RenderFrame (shadow pass, main
// pass, composite, present with the fence wait), and the presented picture
// handed to the window, which shows it scaled into its rectangle at the next
// composition.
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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CCamera;
class CList;
class CFrameStats;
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
    // One frame into the --stats bookkeeping; prints when a line is due.
    void ReportStats(bool presented, double tickCpuMs);

    platform::gdi::CBitmap m_presented;  // the last frame read back, handed to the window
    CSceneDraws m_draws;                 // this tick's draws, refilled every tick
    std::unique_ptr<CFrameStats> m_stats;  // with --stats
    std::function<std::uint64_t()> m_logicTicks;
    std::uint64_t m_ticksReported = 0;
    bool m_presentedAny = false;
};

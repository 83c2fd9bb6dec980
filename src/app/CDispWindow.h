// CDispWindow: the 3D view — a child window of the main window, the renderer,
// the model registry with the scene's objects, the camera record, the frame
// timer and the scene lock.
//
// Use: the application creates it and calls Create with the view rectangle
// (and SetViewSize whenever it lays the view out anew); the scene script
// fills the registry; SetGameLogic installs the game's half of a tick;
// StartFrameTimer then runs OnFrame every 30 ms on the timer's thread.
//
// A tick is one road from the timer to the window:
//   scene lock → the frame still in flight finished and its picture handed
//   to the window → game logic (update, animate, pose, collide, react; the
//   player moves the camera) → draw list and frame view (the scene as data)
//   → CRenderer::RenderFrame (the targets sized, this frame recorded and
//   submitted) → this frame waited for until shortly before the next tick
//   and, when done, its picture handed to the window, which shows it scaled
//   into its rectangle at the next composition.
// A frame the device draws within its tick reaches the window in that tick;
// a longer one stays in flight and reaches it at the start of the next.
//
// Input: key and mouse-button messages reach every character, then every
// scenery object, through their virtual handlers (after the input filter,
// which a replay or a recording installs): at once when no tick runs, else
// at the start of the next tick, so that input never waits for a frame; mouse buttons capture the mouse,
// and moving the mouse over the view gives it the keyboard focus. The view
// itself takes one key: C switches the collider overlay (the objects still
// get it, and ignore it).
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
#include "render/DrawList.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CCamera;
class CFrameStats;
class CList;
class CModelRegistry;
class CRenderer;

class CDispWindow {
public:
    // The key that switches the collider overlay ('C').
    static constexpr std::uint32_t OVERLAY_KEY = 0x43;
    // One logic tick and at most one frame each period.
    static constexpr std::chrono::milliseconds FRAME_PERIOD{30};
    // What a tick leaves free at its end, for handing a finished picture to
    // the window without making the next tick late.
    static constexpr std::chrono::milliseconds PRESENT_RESERVE{3};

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
    // The view was laid out at this size (main thread); the renderer's
    // targets follow it from the next frame.
    void SetViewSize(std::int32_t width, std::int32_t height);

    // The game's half of a tick (update, animate, pose, collide, react),
    // run under the scene lock first thing in every tick; nothing when empty.
    void SetGameLogic(std::function<void()> logic) { m_gameLogic = std::move(logic); }
    // Sees every key and mouse-button message before the scene objects do,
    // under the scene lock; false keeps it from them (a replay plays, a
    // recording notes it). Nothing when empty: every message goes through.
    void SetInputFilter(std::function<bool(const platform::window::CMessage&)> filter) { m_inputFilter = std::move(filter); }
    // The collider overlay on or off (any thread); the C key toggles it.
    void SetColliderOverlay(bool on);
    // --stats: from now on a line of frame statistics a second on standard
    // output, and once the time from the process's start to the first
    // picture; logicTicks tells how many logic ticks the game has run.
    void EnableStats(std::function<std::uint64_t()> logicTicks);

    // One tick (see above). Returns true.
    bool OnFrame();
    void OnMessage(const platform::window::CMessage& message);

    platform::window::Handle Handle() const { return m_hWnd; }
    CRenderer* Renderer() const { return m_renderer.get(); }
    CModelRegistry* Registry() const { return m_registry.get(); }
    // Written by the game logic once a tick; read when the frame view is made.
    CCamera* Camera() const { return m_camera.get(); }
    // Held by every tick and every dispatched message; whoever else touches
    // the scene objects (the model watcher, tests) holds it too.
    std::mutex& SceneLock() { return m_sceneLock; }
    // Ticks run so far; any thread.
    std::uint64_t FrameCount() const { return m_frameCount; }

private:
    // Input kept while a tick held the scene lock, with its arrival time.
    struct CPendingInput {
        platform::window::CMessage m_message;
        std::chrono::steady_clock::time_point m_arrived;
    };
    void DispatchToObjects(const platform::window::CMessage& message);
    // Under the scene lock: the kept input in arrival order, then one message.
    void DeliverPendingInput();
    void Deliver(const CPendingInput& input);
    // The draw list of the visible objects, in list order, and with the
    // overlay on, their collider shapes.
    void FillDrawList();
    void AddObjects(const CList* list, CDrawList::Layer layer);
    void Repaint();
    void PresentPicture();
    // One frame into the --stats bookkeeping; prints when a line is due.
    void ReportStats(double tickCpuMs);

    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CModelRegistry> m_registry;
    std::unique_ptr<CCamera> m_camera;
    platform::window::Handle m_hWnd = platform::window::NO_WINDOW;
    platform::timer::CPeriodicTimer m_timer;  // the frame timer; running once started
    std::mutex m_sceneLock;
    std::function<void()> m_gameLogic;
    std::function<bool(const platform::window::CMessage&)> m_inputFilter;
    std::atomic<std::uint64_t> m_frameCount{0};
    std::atomic<bool> m_overlay{false};
    platform::gdi::CBitmap m_presented;  // the last picture taken, handed to the window
    CDrawList m_draws;                   // this tick's draws, refilled every tick
    std::unique_ptr<CFrameStats> m_stats;  // with --stats
    std::function<std::uint64_t()> m_logicTicks;
    std::uint64_t m_ticksReported = 0;
    bool m_presentedAny = false;
    bool m_overlayKeyDown = false;  // main thread
    // --stats, under the scene lock: a key being timed to its picture (the
    // frame number whose logic first saw it; 0 none) and when it arrived.
    std::uint64_t m_keyFrame = 0;
    std::chrono::steady_clock::time_point m_keyArrived;
    std::mutex m_pendingLock;  // guards m_pending only; never held with another lock taken inside
    std::vector<CPendingInput> m_pending;
};

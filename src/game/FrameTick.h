// The game logic of one frame tick, and the pacing that keeps the game at its
// designed speed on any device.
//
// RunLogicTick is steps 2 to 6 of the tick, in order: Update of every
// character then every scenery object; 8 added to the clock of every
// object's current render model (only the current one); every current model
// posed and its collider shapes moved; the collision pass; PostCollision of
// every character then every scenery object. Rendering (frame begin, shadow
// and main passes, composite, present, fence) is the view's.
//
// All motion is per tick, so a device that renders slower than the 30 ms
// period would slow the game down. CTickPacer counts the logic ticks that the
// wall clock says are due since the last call — at most MAX_CATCH_UP, so a
// long stall never makes the game spiral — and the timer thread runs that
// many logic ticks before it renders once. Where rendering fits in 30 ms this
// is exactly one logic tick and one render per period.
//
// MakeGameTick assembles the game's half of the view's tick from these: the
// paced logic ticks, then the eye and target that the player set copied into
// the view's camera, which the passes draw from.
//
// Threads: MakeGameTick on the main thread while the scene is built; the rest
// on the frame timer's thread, under the view's scene lock. Nothing that runs
// in a tick allocates.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class CCamera;
class CModelRegistry;
struct CGameWorld;

constexpr int64_t FRAME_STEP = 8;  // clock units added per tick

void RunLogicTick(CModelRegistry& registry);

// The game's half of the view's tick: the logic ticks due by the wall clock
// (the pacer starts at the first call, so a long start-up is not caught up
// afterwards), counted in world.m_logicTicks, then the player's camera copied
// into `camera` (none: not copied). The objects must outlive the function.
// beforeTick, when given, runs before each logic tick with the number of
// ticks run so far; false holds the world still (no tick runs) for this call.
using CBeforeTick = std::function<bool(uint64_t tick)>;
std::function<void()> MakeGameTick(CModelRegistry& registry, CGameWorld& world, CCamera* camera,
                                   CBeforeTick beforeTick = {});

class CTickPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds PERIOD{30};
    // A quarter of a second of game time per rendered frame at most: a software
    // renderer at 4 frames a second still plays at the designed pace.
    static constexpr int MAX_CATCH_UP = 8;

    // `start`: when the frame timer started; the first tick is due one period later.
    explicit CTickPacer(Clock::time_point start) : m_next(start + PERIOD) {}
    // The logic ticks due at `now` (at least 1: a tick that is called always
    // advances the game); schedules the following one.
    int TicksDue(Clock::time_point now);

private:
    Clock::time_point m_next;  // when the next logic tick is due
};

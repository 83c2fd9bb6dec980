// CFrameStats: what `quellaret --stats` prints. The frame thread reports
// every presented frame (OnFrame); once a second of steady time has passed,
// TakeLine gives one line for the second just ended:
//
//   stats: 31.0 fps, 33.0 ticks/s, render 954x512 (70 %), device ms shadow 4.1
//   main 12.0 composite 3.2 read-back 0.6, tick cpu 0.35 ms, audio underruns 0
//
// (one line; the device times are means over the second's timed frames, the
// tick's CPU time the mean of one logic tick, the underruns the process's
// total so far). In a second in which keys were pressed the line goes on
// with ", key to picture 48 ms (3 keys, longest 55 ms)": from each key's
// arrival to the hand-over of the first picture whose logic saw it. Once, at
// the first frame, FirstFrameLine gives the time from the process's start to
// that frame: "stats: first frame 1.32 s after start".
//
// Pure bookkeeping; the caller supplies the clock's readings and prints.
// Threads: one (the frame thread), or the caller serialises.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct CFrameSample {
    std::int32_t m_renderWidth = 0, m_renderHeight = 0;
    int m_scalePercent = 100;
    // Device time of each pass in ms; negative where the device cannot tell.
    double m_shadowMs = -1, m_mainMs = -1, m_compositeMs = -1, m_readbackMs = -1;
    int m_logicTicks = 0;     // logic ticks run before this frame
    double m_tickCpuMs = 0;   // CPU time of those ticks together
};

class CFrameStats {
public:
    using Clock = std::chrono::steady_clock;

    explicit CFrameStats(Clock::time_point start) : m_periodStart(start) {}

    void OnFrame(const CFrameSample& sample);
    // A key reached the window's picture this long (ms) after it arrived.
    void OnKeyShown(double ms);
    // The line of the second that ended, when a second has passed since the
    // last one (the next second starts at now); false before that.
    bool TakeLine(Clock::time_point now, std::uint64_t audioUnderruns, std::string* line);
    // The line with the time from start to the first frame, once.
    static std::string FirstFrameLine(double secondsSinceStart);

private:
    Clock::time_point m_periodStart;
    int m_frames = 0, m_timedFrames = 0, m_ticks = 0;
    double m_shadowMs = 0, m_mainMs = 0, m_compositeMs = 0, m_readbackMs = 0, m_tickCpuMs = 0;
    CFrameSample m_last;
    int m_keys = 0;
    double m_keyMs = 0, m_longestKeyMs = 0;
};

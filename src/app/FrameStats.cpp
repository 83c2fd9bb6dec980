/*
 * Keeps running totals for --stats between lines. OnFrame and OnKeyShown add to the totals;
 * TakeLine divides them by the elapsed seconds or by their counts, then zeroes them and starts the
 * next period at now. Only the last frame's render size and scale are kept, and they appear in the
 * line as they are.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cstdio>

void CFrameStats::OnFrame(const CFrameSample& sample) {
    ++m_frames;
    m_ticks += sample.m_logicTicks;
    m_tickCpuMs += sample.m_tickCpuMs;
    // A frame the device could not time counts for the rate, not the means.
    if (sample.m_shadowMs >= 0 && sample.m_mainMs >= 0 && sample.m_compositeMs >= 0 && sample.m_readbackMs >= 0) {
        ++m_timedFrames;
        m_shadowMs += sample.m_shadowMs;
        m_mainMs += sample.m_mainMs;
        m_compositeMs += sample.m_compositeMs;
        m_readbackMs += sample.m_readbackMs;
    }
    m_last = sample;
}

void CFrameStats::OnKeyShown(double ms) {
    ++m_keys;
    m_keyMs += ms;
    // The longest key delay of the current period only, because TakeLine resets it.
    m_longestKeyMs = std::max(m_longestKeyMs, ms);
}

bool CFrameStats::TakeLine(Clock::time_point now, std::uint64_t audioUnderruns, std::string* line) {
    // The measured span, not an assumed second: 45 frames over 1.5 s prints 30.0 fps.
    double seconds = std::chrono::duration<double>(now - m_periodStart).count();
    if (seconds < 1.0) return false;
    // Device means divide by the timed frames only, and give 0 when no frame in the period was
    // timed.
    auto mean = [&](double total) { return m_timedFrames > 0 ? total / m_timedFrames : 0.0; };
    char text[320];
    // snprintf cuts a line longer than the buffer. The tick CPU figure is per tick: 33 ticks
    // totalling 11.55 ms print 0.35.
    std::snprintf(text, sizeof text,
                  "stats: %.1f fps, %.1f ticks/s, render %dx%d (%d %%), device ms shadow %.1f main %.1f composite %.1f "
                  "read-back %.1f, tick cpu %.2f ms, audio underruns %llu",
                  m_frames / seconds, m_ticks / seconds, m_last.m_renderWidth, m_last.m_renderHeight,
                  m_last.m_scalePercent, mean(m_shadowMs), mean(m_mainMs), mean(m_compositeMs), mean(m_readbackMs),
                  m_ticks > 0 ? m_tickCpuMs / m_ticks : 0.0, static_cast<unsigned long long>(audioUnderruns));
    *line = text;
    // The key part is added only in a period that had keys, which also keeps its division from
    // being by zero.
    if (m_keys > 0) {
        std::snprintf(text, sizeof text, ", key to picture %.0f ms (%d keys, longest %.0f ms)", m_keyMs / m_keys, m_keys,
                      m_longestKeyMs);
        *line += text;
    }
    // Every total is reset, but m_last is kept, so the next line shows the latest frame's size
    // even if no frame arrives.
    m_keys = 0;
    m_keyMs = m_longestKeyMs = 0;
    m_periodStart = now;
    m_frames = m_timedFrames = m_ticks = 0;
    m_shadowMs = m_mainMs = m_compositeMs = m_readbackMs = m_tickCpuMs = 0;
    return true;
}

std::string CFrameStats::FirstFrameLine(double secondsSinceStart) {
    char text[64];
    std::snprintf(text, sizeof text, "stats: first frame %.2f s after start", secondsSinceStart);
    return text;
}

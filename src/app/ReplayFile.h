// Replay files: a run of the game as its seed and its input, so that it can
// be played again exactly (`quellaret --record FILE`, `--replay FILE`).
//
// The format is text, one record per line (LF or CR LF):
//
//   QUELLARET-REPLAY 1          the first line: the format and its version
//   SEED 2718281828             the world's random seed, 0 .. 4294967295
//   12 DOWN 38                  an input event: the logic tick it takes
//   57 UP 38                    effect in, DOWN or UP, the virtual-key code
//   ...                         (1 .. 255: 37-40 arrows, 32 space)
//   END 300                     the tick the recording stopped at
//
// Ticks count the logic ticks run before the event takes effect: an event of
// tick 12 reaches the scene objects after 12 ticks and before the 13th, so a
// key that arrived while the 13th was running is stamped 13. Events are in
// the order they happened, ticks never going back. No tick, END's included,
// may pass MAX_REPLAY_TICK: 100,000,000 ticks at 33.3 ticks a second are
// about 34 days of play, more than any real run, and still few enough that
// a headless replay of the longest file ends in hours, not years. Lines starting with '#'
// and empty lines are comments. A recording that stopped without its END
// line (the game was killed) still replays, up to its last event.
//
// ReadReplayFile checks all of this and stops at the first fault with a
// message that names the file and the line. CReplayWriter writes a file as
// the game runs, each line flushed as it is written. Pure code; any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct CReplayEvent {
    std::uint64_t m_tick = 0;
    bool m_pressed = false;
    std::uint32_t m_key = 0;
    bool operator==(const CReplayEvent&) const = default;
};

struct CReplay {
    std::uint32_t m_seed = 0;
    std::vector<CReplayEvent> m_events;
    std::uint64_t m_endTick = 0;  // the last event's tick when the file has no END line
    bool m_hasEnd = false;
};

constexpr const char* REPLAY_HEADER = "QUELLARET-REPLAY 1";
constexpr std::uint64_t MAX_REPLAY_TICK = 100'000'000;

// False with a one-line message in *problem for a file that cannot be read
// or is not a replay as above.
bool ReadReplayFile(const std::string& path, CReplay* replay, std::string* problem);

class CReplayWriter {
public:
    // Creates the file and writes the header and the seed; false with a
    // message when it cannot be written.
    bool Open(const std::string& path, std::uint32_t seed, std::string* problem);
    void AddEvent(const CReplayEvent& event);
    // Writes the END line and closes the file.
    void Finish(std::uint64_t endTick);
    bool IsOpen() const { return m_file != nullptr; }

private:
    struct CClose {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, CClose> m_file;
};

// Fuzz target: replay files, which players attach to bug reports. Every input
// ends with an answer: a replay whose events are in order (ticks never go
// back, none past MAX_REPLAY_TICK, END not before the last event, keys 1 to
// 255), which CReplayWriter writes back into a file that reads as the same
// replay; or a one-line message that names the line (or says that the file
// as a whole is empty or lacks its SEED).
#include "FuzzFile.h"
#include "app/ReplayFile.h"

#include <string>

namespace {

void CheckOrder(const CReplay& replay) {
    std::uint64_t last = 0;
    for (const CReplayEvent& event : replay.m_events) {
        FUZZ_CHECK(event.m_tick >= last && event.m_tick <= MAX_REPLAY_TICK);
        FUZZ_CHECK(event.m_key >= 1 && event.m_key <= 255);
        last = event.m_tick;
    }
    FUZZ_CHECK(replay.m_endTick >= last && replay.m_endTick <= MAX_REPLAY_TICK);
    if (!replay.m_hasEnd) FUZZ_CHECK(replay.m_endTick == last);
}

void CheckWrittenBack(const CReplay& replay, const std::string& path) {
    std::string copy = path + ".copy", problem;
    {
        CReplayWriter writer;
        FUZZ_CHECK(writer.Open(copy, replay.m_seed, &problem));
        for (const CReplayEvent& event : replay.m_events) writer.AddEvent(event);
        writer.Finish(replay.m_endTick);
    }
    CReplay again;
    FUZZ_CHECK(ReadReplayFile(copy, &again, &problem));
    std::remove(copy.c_str());
    FUZZ_CHECK(again.m_seed == replay.m_seed && again.m_events == replay.m_events && again.m_endTick == replay.m_endTick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CReplay replay;
    std::string problem;
    if (!ReadReplayFile(file.NarrowPath(), &replay, &problem)) {
        FUZZ_CHECK(!problem.empty() && problem.find('\n') == std::string::npos);
        FUZZ_CHECK(problem.find(" line ") != std::string::npos || problem.find(": the file ") != std::string::npos);
        return 0;
    }
    CheckOrder(replay);
    CheckWrittenBack(replay, file.NarrowPath());
    return 0;
}

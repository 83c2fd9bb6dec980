// Playing a replay file (ReplayFile.h) back, in the window or headless, and
// the digest of the state a run ends in.
//
// CReplayPlayer hands the recorded keys to the scene objects at the logic
// tick they are stamped with, through the same handlers as the view's key
// dispatch; the game logic calls ApplyEvents before each logic tick. The
// digest lists every character's position, angles, clip and animation clock
// (floats printed to the last bit) and ends with one hash of it all, so two
// runs compare by their last line.
//
// RunHeadlessReplay builds the scene from ./model/ with no window, no GPU
// device and no sound, and runs the replay's ticks as fast as the CPU allows.
// Its caller may watch and stop it: the progress function is asked now and
// then (a few hundred times a second at most) with the ticks run so far.
//
// Threads: ApplyEvents and StateDigest under the view's scene lock (or on the
// only thread of a headless run).
#pragma once

#include "app/ReplayFile.h"

#include <cstdint>
#include <functional>
#include <string>

class CModelRegistry;

// Every character, then every scenery object, gets the key as the view's
// dispatch gives it.
void DispatchKey(CModelRegistry& registry, std::uint32_t key, bool pressed);

class CReplayPlayer {
public:
    explicit CReplayPlayer(CReplay replay) : m_replay(std::move(replay)) {}
    // Hands the events of tick `tick` (the logic ticks run so far) to the objects.
    void ApplyEvents(CModelRegistry& registry, std::uint64_t tick);
    bool IsOver(std::uint64_t ticksRun) const { return ticksRun >= m_replay.m_endTick; }
    const CReplay& Replay() const { return m_replay; }
    // The digest at the end, once the game got there; empty before.
    const std::string& FinalDigest() const { return m_finalDigest; }
    void SetFinalDigest(std::string digest) { m_finalDigest = std::move(digest); }

private:
    CReplay m_replay;
    std::size_t m_next = 0;  // the first event not yet handed on
    std::string m_finalDigest;
};

std::string StateDigest(const CModelRegistry& registry, std::uint64_t ticksRun);

// Given the ticks run and the replay's end; false stops the run there.
using ReplayProgress = std::function<bool(std::uint64_t ticksRun, std::uint64_t endTick)>;

// False with a message when the scene cannot be built. A run that progress
// stopped still returns true, with the digest of the tick it stopped at.
bool RunHeadlessReplay(const CReplay& replay, std::string* digest, std::string* problem,
                       const ReplayProgress& progress = {});

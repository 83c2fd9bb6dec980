// CGameSession: the game's wiring inside the application. It owns what the
// game brings to the window: the sound manager with the game's three sounds,
// the world the characters reach, the replay played or the recording
// written, and the model watcher; it builds the scene into the view's
// registry and installs the game's half of the tick in the view.
//
// Use: the application makes one with the options, the replay and the
// recording the entry point handed over, then (after its view) calls
// CreateSound, BuildWorld, StartWatching (with --watch) and StartMusic.
// At the end, StopWatching goes before the view (the watcher reaches into the
// view's scene), FinishRecording after the frame timer has stopped (the tick
// count is final), and the session itself last: the sound goes after the
// view, whose tick plays the effects, and the world after the sound.
//
// Main thread only.
#pragma once

#include "app/CommandLine.h"
#include "app/ReplayFile.h"
#include "app/ReplayRun.h"
#include "platform/window/window.h"

#include <memory>

class CDispWindow;
class CGameWorld;
class CModelWatcher;
class CSoundManager;

class CGameSession {
public:
    CGameSession();
    ~CGameSession();
    CGameSession(const CGameSession&) = delete;
    CGameSession& operator=(const CGameSession&) = delete;

    // What the entry point hands over before the game starts.
    void SetOptions(CCommandLine options) { m_options = std::move(options); }
    void SetReplay(std::unique_ptr<CReplayPlayer> replay) { m_replay = std::move(replay); }
    void SetRecorder(std::unique_ptr<CReplayWriter> recorder) { m_recorder = std::move(recorder); }

    // The sound manager and the game's three sounds. Without a device, or
    // without a file, a sound does not load and the game runs without it.
    void CreateSound();
    // The world (one seed for the run: a replay's, else the command line's,
    // else the clock's), the scene script over the view's registry, the
    // replay's or the recording's input filter, --stats, and the game's
    // logic in the view's tick.
    void BuildWorld(CDispWindow& view);
    // --watch: reloads changed files into the view's scene; the watcher tells
    // `notify` when a reload is due (CModelWatcher::RELOAD_COMMAND).
    void StartWatching(CDispWindow& view, platform::window::Handle notify);
    void StartMusic();
    void StopWatching();
    // Writes the recording's END line with the ticks run so far.
    void FinishRecording();

    const CCommandLine& Options() const { return m_options; }
    CSoundManager* Sound() const { return m_sound.get(); }
    CGameWorld* World() const { return m_world.get(); }
    CModelWatcher* Watcher() const { return m_watcher.get(); }

private:
    void ConnectReplayOrRecording(CDispWindow& view);

    CCommandLine m_options;
    // Declared so that they go in the order the header gives: the watcher,
    // the recording and the replay, the sound, then the world.
    std::unique_ptr<CGameWorld> m_world;
    std::unique_ptr<CSoundManager> m_sound;
    std::unique_ptr<CReplayPlayer> m_replay;
    std::unique_ptr<CReplayWriter> m_recorder;
    std::unique_ptr<CModelWatcher> m_watcher;
};

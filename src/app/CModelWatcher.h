// CModelWatcher: `quellaret --watch`, models reloaded while the game runs.
//
// Watches every file each model of the scene was loaded from — the model,
// its clips, its collider file and its textures (ModelFiles). A thread of its
// own looks at their times and sizes four times a second; a change that
// holds still for one look (so a file still being written is not read) is
// announced to the main window with the Command message RELOAD_COMMAND, and
// the main window calls ReloadChanged, which loads those models again under
// the scene lock (ReloadModel). Each reload prints one line on standard
// output; one that fails prints why on standard error and keeps the model
// that was there. A change is therefore in the game about half a second after
// the file was written.
//
// Threads: construction (in the start directory), Start, ReloadChanged and
// destruction on the main thread (the loads change the current directory
// for a while, as at start-up); the looking on the watcher's thread, which
// therefore resolves paths from the start directory itself. The destructor
// stops that thread.
#pragma once

#include "platform/timer/timer.h"
#include "platform/window/window.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class CModelRegistry;

class CModelWatcher {
public:
    static constexpr std::uint64_t RELOAD_COMMAND = 10060;
    static constexpr std::chrono::milliseconds LOOK_PERIOD{250};

    // Every model in the registry's sources; `notify` receives RELOAD_COMMAND.
    CModelWatcher(CModelRegistry& registry, std::mutex& sceneLock, platform::window::Handle notify);
    ~CModelWatcher();
    CModelWatcher(const CModelWatcher&) = delete;
    CModelWatcher& operator=(const CModelWatcher&) = delete;

    void Start();
    // Loads again every model whose files changed and held still. Returns how
    // many were replaced.
    int ReloadChanged();

    // Reloads tried so far, and how many of them kept the old model.
    int Attempts() const { return m_attempts; }
    int Failures() const { return m_failures; }

private:
    struct CStamp {
        bool m_exists = false;
        std::filesystem::file_time_type m_time{};
        std::uintmax_t m_size = 0;
        bool operator==(const CStamp&) const = default;
    };
    struct CWatched {
        std::size_t m_source = 0;            // index into the registry's m_sources
        std::vector<std::u16string> m_files;  // what it was last loaded from
        std::vector<CStamp> m_loaded;        // their stamps then
        std::vector<CStamp> m_seen;          // at the last look
        bool m_ready = false;                // changed and held still: reload it
    };

    std::vector<CStamp> StampsOf(const std::vector<std::u16string>& files) const;
    void Refresh(CWatched& watched);  // main thread, under the scene lock
    void Look();                      // the watcher's thread

    CModelRegistry& m_registry;
    std::mutex& m_sceneLock;
    platform::window::Handle m_notify;
    std::filesystem::path m_startDir;  // the current directory at construction
    std::mutex m_mutex;  // guards m_watched's stamps and flags
    std::vector<CWatched> m_watched;
    bool m_announced = false;  // a RELOAD_COMMAND is on its way
    int m_attempts = 0, m_failures = 0;
    platform::timer::CPeriodicTimer m_timer;
};

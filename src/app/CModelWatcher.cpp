/*
 * Watches the files each registry model was loaded from and reloads those that changed. The
 * constructor stamps every source's files, Start runs Look on the timer thread every LOOK_PERIOD,
 * and Look marks an entry ready and posts one RELOAD_COMMAND. ReloadChanged, on the main thread,
 * reloads the ready models and restamps them. m_mutex guards the entries the two threads share.
 */
#include "app/CModelWatcher.h"

#include "game/CModelRegistry.h"
#include "game/ModelReload.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"

#include <cstdio>

namespace window = platform::window;

CModelWatcher::CModelWatcher(CModelRegistry& registry, std::mutex& sceneLock, window::Handle notify)
    : m_registry(registry), m_sceneLock(sceneLock), m_notify(notify), m_startDir(std::filesystem::current_path()) {
    // The scene lock keeps the frame tick out while the sources are read.
    std::lock_guard<std::mutex> scene(m_sceneLock);
    for (std::size_t i = 0; i < registry.m_sources.size(); ++i) {
        m_watched.push_back(CWatched{i, {}, {}, {}, false});
        Refresh(m_watched.back());
    }
}

// Stopping the timer first means Look never runs on members being destroyed.
CModelWatcher::~CModelWatcher() { m_timer.Stop(); }

void CModelWatcher::Start() {
    m_timer.Start(LOOK_PERIOD, [this] { Look(); });
}

std::vector<CModelWatcher::CStamp> CModelWatcher::StampsOf(const std::vector<std::u16string>& files) const {
    std::vector<CStamp> stamps;
    for (const std::u16string& file : files) {
        std::error_code error;
        // Model loading moves the current directory for a while: the files are
        // looked at from the start directory.
        std::filesystem::path path = m_startDir / platform::fs::NativePath(file);
        CStamp stamp;
        stamp.m_time = std::filesystem::last_write_time(path, error);
        if (!error) stamp.m_size = std::filesystem::file_size(path, error);
        // A missing or unreadable file stamps as not existing, so deleting a file also counts as a
        // change.
        stamp.m_exists = !error;
        stamps.push_back(stamp);
    }
    return stamps;
}

void CModelWatcher::Refresh(CWatched& watched) {
    std::vector<std::u16string> files = ModelFiles(m_registry.m_sources[watched.m_source]);
    std::vector<CStamp> stamps = StampsOf(files);
    std::lock_guard<std::mutex> lock(m_mutex);
    watched.m_files = std::move(files);
    watched.m_loaded = stamps;
    watched.m_seen = std::move(stamps);
    watched.m_ready = false;
}

void CModelWatcher::Look() {
    bool announce = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (CWatched& watched : m_watched) {
            std::vector<CStamp> now = StampsOf(watched.m_files);
            // Changed since the load, and the same as a look ago: the writer is done.
            if (now != watched.m_loaded && now == watched.m_seen) watched.m_ready = true;
            watched.m_seen = std::move(now);
            announce |= watched.m_ready;
        }
        // Only one announcement is posted until ReloadChanged clears m_announced.
        announce = announce && !m_announced;
        m_announced |= announce;
    }
    if (!announce) return;
    window::CMessage message;
    message.m_kind = window::MessageKind::Command;
    message.m_command = RELOAD_COMMAND;
    window::PostMessage(m_notify, message);
}

int CModelWatcher::ReloadChanged() {
    std::vector<std::size_t> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before reloading, so a change that becomes ready meanwhile is announced again.
        m_announced = false;
        for (std::size_t i = 0; i < m_watched.size(); ++i)
            if (m_watched[i].m_ready) ready.push_back(i);
    }
    int replaced = 0;
    for (std::size_t i : ready) {
        CWatched& watched = m_watched[i];
        const CModelSource& source = m_registry.m_sources[watched.m_source];
        std::string path = platform::encoding::Utf16ToUtf8(source.m_modelPath);
        std::string problem;
        std::lock_guard<std::mutex> scene(m_sceneLock);
        ++m_attempts;
        if (ReloadModel(m_registry, source, &problem)) {
            ++replaced;
            std::printf("watch: reloaded %s\n", path.c_str());
        } else {
            ++m_failures;
            std::fprintf(stderr, "watch: %s; %s keeps the model it had\n", problem.c_str(), path.c_str());
        }
        std::fflush(stdout);
        // A failed load is not tried again until one of its files changes once more.
        Refresh(watched);
    }
    return replaced;
}

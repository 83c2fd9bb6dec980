/*
 * Chooses the file this run's settings are read from and written to, prepares its folder and its
 * first copy, and keeps the choice in one global. PrepareSettingsPlace picks either the start
 * directory's file or the per-player one from PlayerSettingsFile, and prepares the latter with
 * PrepareFile. The entry point stores the result with UseSettingsPlace, and SaveSettings later
 * writes to the stored file.
 */
#include "app/SettingsLocation.h"

#include "app/CConfig.h"
#include "platform/base/atomic_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

constexpr const char* FILE_NAME = "config.ini";
constexpr unsigned PRIVATE_FOLDER = 0700;

// Until UseSettingsPlace runs, both paths are the relative config.ini.
CSettingsPlace g_place{FILE_NAME, FILE_NAME};

bool ReadWhole(const std::filesystem::path& file, std::string* bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *bytes = text.str();
    return !in.bad();
}

// Makes the folder of the player's file, and the config home above it, but
// nothing higher; then copies the shipped default into a file not there yet.
bool PrepareFile(const std::filesystem::path& file, const std::filesystem::path& shipped, std::string* problem) {
    std::filesystem::path folder = file.parent_path();
    // The config home is made before the folder inside it; the config home's own parent must
    // already exist.
    if (!platform::fs::MakeDirectory(folder.parent_path(), PRIVATE_FOLDER, problem) ||
        !platform::fs::MakeDirectory(folder, PRIVATE_FOLDER, problem))
        return false;
    std::error_code error;
    // A file that is already there is never overwritten by the shipped copy.
    if (std::filesystem::exists(file, error)) return true;
    std::string bytes;
    // Without a shipped default the built-in settings play and are written on close.
    if (shipped.empty() || !ReadWhole(shipped, &bytes)) return true;
    return platform::fs::WriteFileAtomically(file, bytes, problem);
}

}  // namespace

std::filesystem::path PlayerSettingsFile(const char* xdgConfigHome, const char* home) {
    std::filesystem::path configHome;
    // An empty XDG_CONFIG_HOME is not absolute and falls through to HOME: with HOME set to
    // /home/p, the result is /home/p/.config/quellaret/config.ini.
    if (xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute()) configHome = xdgConfigHome;
    else if (home && *home) configHome = std::filesystem::path(home) / ".config";
    else return {};
    return configHome / "quellaret" / FILE_NAME;
}

CSettingsPlace PrepareSettingsPlace(const CContentPlace& content, const char* xdgConfigHome, const char* home,
                                    std::string* notice) {
    notice->clear();
    if (content.m_inStartDir) {
        std::filesystem::path file = content.m_dir / FILE_NAME;
        return {file, file};
    }
    std::filesystem::path shipped = content.m_dir.empty() ? std::filesystem::path() : content.m_dir / FILE_NAME;
    std::filesystem::path file = PlayerSettingsFile(xdgConfigHome, home);
    // This text is only reported when no path was found; PrepareFile replaces it with its own
    // reason when it fails.
    std::string problem = "neither XDG_CONFIG_HOME nor HOME is set";
    if (!file.empty() && PrepareFile(file, shipped, &problem)) return {file, file};
    *notice = "quellaret: " + problem + "; playing on, but the settings will not be kept";
    // Not kept: nothing is written, and the shipped file is read (an empty path when the content
    // has no folder).
    return {{}, shipped};
}

void UseSettingsPlace(const CSettingsPlace& place) { g_place = place; }

const CSettingsPlace& TheSettingsPlace() { return g_place; }

bool SaveSettings(const CConfig& config) {
    if (g_place.m_file.empty()) return false;  // said at start
    std::string problem;
    if (config.Save(g_place.m_file, &problem)) return true;
    std::fprintf(stderr, "quellaret: %s; the settings were not kept\n", problem.c_str());
    return false;
}

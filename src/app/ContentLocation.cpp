/*
 * Finds the folder that holds the game's content and makes it the current directory. FindContent
 * tries the start directory, then the executable's folder, then the installed folder, testing each
 * with HoldsContent. EnterContent changes directory only when the content lies outside the start
 * directory. It reports a missing folder or a failed change on standard error and then carries on.
 */
#include "app/ContentLocation.h"

#include <cstdio>
#include <system_error>

namespace {

// Installed below the executable's prefix, as Debian lays out games.
constexpr const char* INSTALLED_CONTENT = "share/games/quellaret";

}  // namespace

bool HoldsContent(const std::filesystem::path& dir) {
    std::error_code error;
    // The error_code overloads mean a folder that cannot be inspected counts as lacking content
    // instead of throwing.
    return std::filesystem::is_directory(dir / "model", error) && std::filesystem::is_directory(dir / "shader", error);
}

std::filesystem::path InstalledContentDir(const std::filesystem::path& executable) {
    if (executable.empty()) return {};
    // Two steps up from the executable: /usr/games/quellaret gives /usr, then
    // /usr/share/games/quellaret.
    return (executable.parent_path().parent_path() / INSTALLED_CONTENT).lexically_normal();
}

CContentPlace FindContent(const std::filesystem::path& startDir, const std::filesystem::path& executable) {
    if (HoldsContent(startDir)) return {startDir, true};
    if (executable.empty()) return {};
    for (const std::filesystem::path& dir : {executable.parent_path(), InstalledContentDir(executable)})
        if (HoldsContent(dir)) return {dir, false};
    return {};
}

CContentPlace EnterContent(const std::filesystem::path& startDir, const std::filesystem::path& executable) {
    CContentPlace place = FindContent(startDir, executable);
    if (place.m_dir.empty()) {
        std::fprintf(stderr, "quellaret: no game content (model/, shader/) in %s nor in %s; playing without it\n",
                     startDir.c_str(), InstalledContentDir(executable).c_str());
        return place;
    }
    std::error_code error;
    if (!place.m_inStartDir) std::filesystem::current_path(place.m_dir, error);
    // The error stays clear when no change was tried. When the change fails, the place is still
    // returned with m_dir set, and the game runs on in the start directory.
    if (error)
        std::fprintf(stderr, "quellaret: cannot enter %s: %s\n", place.m_dir.c_str(), error.message().c_str());
    return place;
}

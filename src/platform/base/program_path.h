// platform::fs::ExecutablePath: where the running program's own file lies.
//
// An installed game finds its content relative to its executable
// (<prefix>/games/quellaret reads <prefix>/share/games/quellaret), wherever
// the prefix is; the kernel knows the file through /proc/self/exe, with
// symbolic links already resolved. Any thread.
#pragma once

#include <filesystem>

namespace platform::fs {

// The absolute path of the running executable; empty when the system cannot
// tell (no /proc mounted).
std::filesystem::path ExecutablePath();

}  // namespace platform::fs

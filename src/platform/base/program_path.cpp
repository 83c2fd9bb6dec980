/*
 * Resolves the /proc/self/exe link; any error gives an empty path.
 */
#include "platform/base/program_path.h"

#include <system_error>

namespace platform::fs {

std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace platform::fs

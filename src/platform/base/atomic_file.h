// platform::fs::WriteFileAtomically: replaces a file's whole content so that
// a reader, a crash or a full disk never sees a half-written file.
//
// The bytes go into a temporary file in the same folder (same file system,
// so the rename cannot become a copy), are flushed to the disk with fsync,
// and the temporary file is then renamed over the target in one step; the
// folder is synced too, so that the rename itself survives a power cut. On
// any failure the temporary file is removed and the old file is left exactly
// as it was. The new file gets the usual permissions of a created file (0666
// less the umask), or those of the file it replaces.
//
// MakeDirectory creates one folder (not its parents) with the given mode and
// succeeds when it exists already. Any thread; two writers of the same target
// at once each leave a complete file, the later rename wins.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::fs {

// False with the reason (the system's message, naming the step) in *problem.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* problem);

bool MakeDirectory(const std::filesystem::path& folder, unsigned mode, std::string* problem);

}  // namespace platform::fs

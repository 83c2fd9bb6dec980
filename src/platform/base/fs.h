// platform::fs: the process's current directory and opening files by the
// UTF-16 paths that records and callers hold.
//
// Paths are converted to UTF-8 for the system. A '\' in a path is treated as a
// separator, so paths that data files write with Windows separators still
// resolve. Relative paths resolve against the current directory, which model
// loading changes for its duration (one thread at a time: the current
// directory is process-wide).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform::fs {

struct CFileCloser {
    void operator()(std::FILE* file) const { if (file) std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

// The system form of a path: UTF-8 with '\' turned into '/'.
std::string NativePath(std::u16string_view path);

// Opens for binary reading / truncating writing; null when that fails
// (missing file, a directory, no permission). Only regular files are opened:
// a device or a FIFO is refused (with a line on stderr), never waited on.
CFile OpenForRead(std::u16string_view path);
CFile OpenForWrite(std::u16string_view path);

std::u16string GetCurrentDir();
bool SetCurrentDir(std::u16string_view path);

// Puts back the current directory of its construction when it goes, however
// the scope is left (model loading makes the model's folder current).
class CCurrentDirRestorer {
public:
    CCurrentDirRestorer() : m_saved(GetCurrentDir()) {}
    ~CCurrentDirRestorer() { SetCurrentDir(m_saved); }
    CCurrentDirRestorer(const CCurrentDirRestorer&) = delete;
    CCurrentDirRestorer& operator=(const CCurrentDirRestorer&) = delete;

private:
    std::u16string m_saved;
};

}  // namespace platform::fs

#include "platform/base/fs.h"

#include "platform/base/encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace platform::fs {

// The '\' is replaced in the UTF-8 text, where the byte 5C is never part of
// another character. Paths read from data files are decoded from CP932 first,
// so the trail byte 5C of "ソ" (83 5C) or "表" (95 5C) never gets here as a
// separator.
std::string NativePath(std::u16string_view path) {
    std::string native = encoding::Utf16ToUtf8(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

namespace {

// Opens without blocking (a FIFO with no writer, a device that waits), then
// keeps the descriptor only when it is a regular file: names come from data
// files, and a device or FIFO would hang or flood the loader.
CFile OpenRegular(const std::string& native, int access, const char* mode) {
    int fd = ::open(native.c_str(), access | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Directories are common misses (a path without a file name) and stay quiet.
        if (!S_ISDIR(info.st_mode)) std::fprintf(stderr, "%s: not a regular file; not opened\n", native.c_str());
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if ((access & O_ACCMODE) != O_RDONLY && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) ::close(fd);
    return CFile(file);
}

}  // namespace

CFile OpenForRead(std::u16string_view path) { return OpenRegular(NativePath(path), O_RDONLY, "rb"); }

CFile OpenForWrite(std::u16string_view path) { return OpenRegular(NativePath(path), O_WRONLY | O_CREAT, "wb"); }

std::u16string GetCurrentDir() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::u16string();
        buffer.resize(buffer.size() * 2);
    }
    return encoding::Utf8ToUtf16(buffer.data());
}

bool SetCurrentDir(std::u16string_view path) { return ::chdir(NativePath(path).c_str()) == 0; }

}  // namespace platform::fs

#include "platform/base/fs.h"

#include "platform/base/encoding.h"

#include <sys/stat.h>
#include <unistd.h>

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

CFile OpenForRead(std::u16string_view path) {
    std::string native = NativePath(path);
    struct stat info {};
    // Opening a directory "succeeds" on Linux and then fails on every read.
    if (::stat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return nullptr;
    return CFile(std::fopen(native.c_str(), "rb"));
}

CFile OpenForWrite(std::u16string_view path) { return CFile(std::fopen(NativePath(path).c_str(), "wb")); }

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

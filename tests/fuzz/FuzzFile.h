// The fuzz input as a file: the readers take file names, so every input is
// written to one temporary file per process and read back through the same
// path the game uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

class CFuzzFile {
public:
    CFuzzFile(const uint8_t* data, size_t size) {
        static const std::string path = "/tmp/qr_fuzz_input_" + std::to_string(::getpid());
        m_path = path;
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (file == nullptr) std::abort();
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    ~CFuzzFile() { std::remove(m_path.c_str()); }
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    std::u16string Path() const { return std::u16string(m_path.begin(), m_path.end()); }
    const std::string& NarrowPath() const { return m_path; }

private:
    std::string m_path;
};

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition) \
    do {                       \
        if (!(condition)) std::abort(); \
    } while (0)

// CTempDir: the one scratch-directory fixture of the tests. A fresh, empty
// directory named after the process and the running test, removed with
// everything in it when the object goes. With MakeCurrent() it is also the
// current directory until the object goes, as the program runs in its start
// directory; the previous current directory is restored first.
#pragma once

#include "platform/base/fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

class CTempDir {
public:
    CTempDir() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "_" + test->name() : "outside_test";
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised test names
        m_path = std::filesystem::temp_directory_path() / ("qr_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir() {
        if (!m_savedDir.empty()) platform::fs::SetCurrentDir(m_savedDir);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    bool MakeCurrent() {
        if (m_savedDir.empty()) m_savedDir = platform::fs::GetCurrentDir();
        return platform::fs::SetCurrentDir(m_path.u16string());
    }

    // Writes `bytes` to a file of the directory and gives its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        std::filesystem::path path = m_path / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path m_path;
    std::u16string m_savedDir;
};

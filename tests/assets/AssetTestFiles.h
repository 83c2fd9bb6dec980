// Helpers of the asset reader tests: fixture paths and temporary files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

// The path of a fixture under tests/data/assets, as the readers take it.
inline std::u16string FixturePath(std::string_view name) {
    return (std::filesystem::path(QR_TEST_DATA_DIR) / "assets" / name).u16string();
}

// A file in the temporary directory holding the given bytes; removed when the
// object goes. For generated inputs that are too large or too odd to keep as
// fixtures.
class CTempFile {
public:
    CTempFile(std::string_view name, std::string_view bytes)
        : m_path(std::filesystem::temp_directory_path() / ("qr_assets_" + std::to_string(::getpid()) + "_" + std::string(name))) {
        std::ofstream(m_path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~CTempFile() { std::filesystem::remove(m_path); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    std::u16string Path() const { return m_path.u16string(); }

private:
    std::filesystem::path m_path;
};

#include "platform/fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = platform::fs;

TEST(Fs, BackslashesAreSeparatorsAndDirectoriesDoNotOpen) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qr_fs_test";
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "file.txt") << "hello";

    std::u16string saved = fs::GetCurrentDir();
    ASSERT_TRUE(fs::SetCurrentDir(dir.u16string()));
    EXPECT_NE(fs::OpenForRead(u"sub\\file.txt"), nullptr);
    EXPECT_NE(fs::OpenForRead(u"./sub/file.txt"), nullptr);
    EXPECT_EQ(fs::OpenForRead(u"sub"), nullptr);
    EXPECT_EQ(fs::OpenForRead(u"missing.txt"), nullptr);
    EXPECT_EQ(fs::GetCurrentDir(), std::filesystem::canonical(dir).u16string());
    ASSERT_TRUE(fs::SetCurrentDir(saved));
    std::filesystem::remove_all(dir);
}

}  // namespace

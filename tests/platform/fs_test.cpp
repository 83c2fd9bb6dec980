#include "platform/base/fs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = platform::fs;

TEST(Fs, BackslashesAreSeparatorsAndDirectoriesDoNotOpen) {
    CTempDir dir;
    dir.Write("sub/file.txt", "hello");
    std::u16string saved = fs::GetCurrentDir();
    ASSERT_TRUE(dir.MakeCurrent());
    EXPECT_NE(fs::OpenForRead(u"sub\\file.txt"), nullptr);
    EXPECT_NE(fs::OpenForRead(u"./sub/file.txt"), nullptr);
    EXPECT_EQ(fs::OpenForRead(u"sub"), nullptr);
    EXPECT_EQ(fs::OpenForRead(u"missing.txt"), nullptr);
    EXPECT_EQ(fs::GetCurrentDir(), std::filesystem::canonical(dir.Path()).u16string());
    ASSERT_TRUE(fs::SetCurrentDir(saved));
}

}  // namespace

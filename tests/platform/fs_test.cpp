#include "platform/base/fs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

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

// Names from data files may point anywhere: a FIFO or a device is refused at
// once (opening a FIFO without a writer would wait for ever), for reading and
// for writing, and a regular file is still truncated for writing.
TEST(Fs, OnlyRegularFilesOpen) {
    CTempDir dir;
    std::filesystem::path fifo = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(fs::OpenForRead(fifo.u16string()), nullptr);
    EXPECT_EQ(fs::OpenForWrite(fifo.u16string()), nullptr);
    EXPECT_EQ(fs::OpenForRead(u"/dev/zero"), nullptr);
    EXPECT_EQ(fs::OpenForWrite(u"/dev/null"), nullptr);

    std::filesystem::path file = dir.Write("old.txt", "longer old text");
    {
        fs::CFile out = fs::OpenForWrite(file.u16string());
        ASSERT_NE(out, nullptr);
        std::fputs("new", out.get());
    }
    fs::CFile in = fs::OpenForRead(file.u16string());
    ASSERT_NE(in, nullptr);
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, in.get()), 3u);
    EXPECT_STREQ(text, "new");
}

}  // namespace

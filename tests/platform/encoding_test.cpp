#include "platform/base/encoding.h"

#include <gtest/gtest.h>

namespace {

using platform::encoding::DecodeCp932;
using platform::encoding::EncodeCp932;

TEST(Encoding, Cp932RoundTripsJapaneseNames) {
    // "メイリオ" in code page 932.
    const std::string meiryo = "\x83\x81\x83\x43\x83\x8A\x83\x49";
    std::u16string decoded = DecodeCp932(meiryo);
    EXPECT_EQ(decoded, u"メイリオ");
    EXPECT_EQ(EncodeCp932(decoded), meiryo);
}

TEST(Encoding, Cp932AsciiAndBrokenBytes) {
    EXPECT_EQ(DecodeCp932("bone_01"), u"bone_01");
    // A lead byte without its trail byte, and an unused byte, decode without failing.
    std::u16string broken = DecodeCp932(std::string("a\x83", 2));
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0], u'a');
    EXPECT_EQ(broken[1], u'\uFFFD');
    EXPECT_EQ(EncodeCp932(u"\u0100x"), "?x");
}

TEST(Encoding, Utf8RoundTrip) {
    EXPECT_EQ(platform::encoding::Utf8ToUtf16("d\xC3\xA9j\xC3\xA0"), u"déjà");
    EXPECT_EQ(platform::encoding::Utf16ToUtf8(u"déjà"), "d\xC3\xA9j\xC3\xA0");
}

}  // namespace

// platform::encoding: text conversions between the byte text of data files
// and the UTF-16 texts that records hold.
//
// Data files carry names in code page 932 (Shift-JIS with the Windows
// extensions), whatever system wrote them; they are decoded with iconv. Pure
// ASCII, the common case, never reaches iconv. Bytes that are not valid CP932
// become U+FFFD, so decoding never fails. Thread-safe: every call uses its own
// conversion state.
#pragma once

#include <string>
#include <string_view>

namespace platform::encoding {

// A byte that starts a two-byte CP932 character; the byte after it is its
// trail byte, which may be any of 0x40-0x7E and 0x80-0xFC, so ASCII
// punctuation ('[', ']', '\', '|') inside CP932 text is only punctuation
// when it does not follow a lead byte.
constexpr bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::u16string DecodeCp932(std::string_view bytes);
// Characters that CP932 cannot represent are written as '?'.
std::string EncodeCp932(std::u16string_view text);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform::encoding

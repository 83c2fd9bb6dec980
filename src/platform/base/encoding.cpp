/*
 * Converts between CP932, UTF-8 and UTF-16. Pure ASCII input is copied unit for unit. Other input
 * goes through a fresh iconv handle per call, whose UTF-16LE output bytes BytesToU16 pairs into
 * char16_t. Each failure to convert a piece of input becomes a replacement, so every result covers
 * the whole input.
 */
#include "platform/base/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform::encoding {
namespace {

bool IsAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return false;
    return true;
}

// One iconv conversion of a whole buffer. Invalid or incomplete input bytes are
// replaced by `replacement` (already in the target encoding) and skipped one
// source unit at a time, so the result always covers the whole input.
class CIconv {
public:
    CIconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~CIconv() {
        if (m_handle != reinterpret_cast<iconv_t>(-1)) iconv_close(m_handle);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    std::string Convert(const char* input, size_t inputSize, size_t sourceUnit, std::string_view replacement) {
        std::string out;
        // The buffer is reused for every pass; E2BIG only means another pass is needed.
        std::vector<char> buffer(4 * inputSize + 16);
        char* in = const_cast<char*>(input);
        size_t inLeft = inputSize;
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            size_t outLeft = buffer.size();
            size_t result = iconv(m_handle, &in, &inLeft, &outPtr, &outLeft);
            // Output produced before an error is kept, so the text before a bad unit is not lost.
            out.append(buffer.data(), buffer.size() - outLeft);
            if (result != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: replace one source unit and go on.
            out.append(replacement);
            // sourceUnit is 2 for UTF-16LE input, so skipping keeps the input aligned on its code
            // units. Resetting the conversion state afterwards clears any partial sequence.
            size_t skip = std::min(sourceUnit, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_handle;
};

std::u16string BytesToU16(const std::string& bytes) {
    // Little-endian pairs: the bytes 42 30 give U+3042. An odd last byte is dropped.
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                        (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return text;
}

}  // namespace

std::u16string DecodeCp932(std::string_view bytes) {
    // Each byte is widened to one char16_t, so "abc" gives u"abc" with no iconv handle opened.
    if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    CIconv converter("UTF-16LE", "CP932");
    // When the converter cannot be opened, the result is one replacement character per input byte.
    if (!converter.IsOpen()) return std::u16string(bytes.size(), u'\uFFFD');
    // These two bytes are already in UTF-16LE, the converter's target encoding.
    static const char replacement[2] = {'\xFD', '\xFF'};
    return BytesToU16(converter.Convert(bytes.data(), bytes.size(), 1, std::string_view(replacement, 2)));
}

std::string EncodeCp932(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c < 0x80;
    if (ascii) return std::string(text.begin(), text.end());
    CIconv converter("CP932", "UTF-16LE");
    // Without a converter, each UTF-16 unit becomes one '?'.
    if (!converter.IsOpen()) return std::string(text.size(), '?');
    return converter.Convert(reinterpret_cast<const char*>(text.data()), text.size() * 2, 2, "?");
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    if (IsAscii(utf8)) return std::u16string(utf8.begin(), utf8.end());
    CIconv converter("UTF-16LE", "UTF-8");
    static const char replacement[2] = {'\xFD', '\xFF'};
    return BytesToU16(converter.Convert(utf8.data(), utf8.size(), 1, std::string_view(replacement, 2)));
}

std::string Utf16ToUtf8(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c < 0x80;
    if (ascii) return std::string(text.begin(), text.end());
    CIconv converter("UTF-8", "UTF-16LE");
    // A unit iconv rejects is written as '?', and the next unit is tried.
    return converter.Convert(reinterpret_cast<const char*>(text.data()), text.size() * 2, 2, "?");
}

}  // namespace platform::encoding

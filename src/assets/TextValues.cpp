#include "assets/TextValues.h"

#include "core/NumberScan.h"
#include "core/Numbers.h"

#include "platform/base/encoding.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <type_traits>

namespace assets {

namespace {

template <class T> int64_t ParseNumbers(std::string_view line, T* out, int64_t capacity) {
    int64_t count = 0;
    auto take = [&](T value) {
        out[count++] = value;
        return count < capacity;
    };
    if (capacity <= 0) return 0;
    if constexpr (std::is_same_v<T, float>)
        numbers::ScanFloats(line, take);
    else
        numbers::ScanInts(line, take);
    return count;
}

}  // namespace

int64_t ParseFloats(std::string_view line, float* out, int64_t capacity) { return ParseNumbers(line, out, capacity); }
int64_t ParseInts(std::string_view line, int32_t* out, int64_t capacity) { return ParseNumbers(line, out, capacity); }

// A token starts at every byte that is not a space and follows a space (or the
// line's start). Eight bytes at a time: the high bit of each byte of
// `notSpace` tells whether that byte is not a space.
int64_t CountTokens(std::string_view line) {
    constexpr uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7F;
    constexpr uint64_t HIGH_BITS = 0x8080808080808080;
    int64_t count = 0;
    uint64_t previousNotSpace = 0;  // high bit: the byte before the chunk was not a space
    size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        uint64_t chunk = numbers::LoadEightBytes(line.data() + i) ^ 0x2020202020202020;
        uint64_t notSpace = (((chunk & LOW_BITS) + LOW_BITS) | chunk) & HIGH_BITS;
        uint64_t starts = notSpace & ~((notSpace << 8) | previousNotSpace);
        count += static_cast<int64_t>(((starts >> 7) * 0x0101010101010101) >> 56);  // one bit per byte: add the bytes
        previousNotSpace = notSpace >> 56;
    }
    bool previous = previousNotSpace != 0;
    for (; i < line.size(); ++i) {
        bool current = line[i] != ' ';
        count += current && !previous;
        previous = current;
    }
    return count;
}

std::string_view CValueTokens::NextText() {
    using numbers::SkipSpaces;
    using numbers::TokenEnd;
    const char* end = m_rest.data() + m_rest.size();
    const char* start = SkipSpaces(m_rest.data(), end);
    const char* tokenEnd = TokenEnd(start, end);
    m_rest = std::string_view(tokenEnd, static_cast<size_t>(end - tokenEnd));
    return std::string_view(start, static_cast<size_t>(tokenEnd - start));
}

void AssignText(CText& text, std::string_view bytes) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        text.Assign(platform::encoding::DecodeCp932(bytes));
        return;
    }
    size_t length = std::min(bytes.size(), TEXT_CAPACITY - 1);
    for (size_t i = 0; i < length; ++i) text.m_units[i] = static_cast<char16_t>(bytes[i]);
    std::fill(text.m_units + length, text.m_units + TEXT_CAPACITY, u'\0');
}

}  // namespace assets

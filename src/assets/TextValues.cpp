#include "assets/TextValues.h"

#include "assets/NumberScan.h"

#include "platform/encoding.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <type_traits>

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view SkipCSpace(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && IsCSpace(token[i])) ++i;
    return token.substr(i);
}

// Forms that std::from_chars reads differently from strtod: a leading '+'
// (refused) and hex floats (read as "0").
bool NeedsCLibrary(std::string_view text) {
    if (!text.empty() && text[0] == '+') return true;
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

double ParseFloatWithCLibrary(std::string_view text) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, cLocale);
}

}  // namespace

double ParseFloat(std::string_view token) {
    std::string_view text = SkipCSpace(token);
    if (!NeedsCLibrary(text)) {
        double value = 0.0;
        std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec == std::errc()) return value;
        // Out of range or no number: strtod decides (overflow, underflow, 0).
    }
    return ParseFloatWithCLibrary(text);
}

int32_t ParseInt(std::string_view token) {
    std::string_view text = SkipCSpace(token);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) magnitude = int64_t{INT32_MAX} + 1;
    }
    if (negative) return static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

[[gnu::cold]] float number_scan::ReadUncommonFloat(const char*& p, const char* end) {
    const char* tokenEnd = TokenEnd(p, end);
    double value = ParseFloat(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
    p = tokenEnd;
    return static_cast<float>(value);
}

[[gnu::cold]] int32_t number_scan::ReadUncommonInt(const char*& p, const char* end) {
    const char* tokenEnd = TokenEnd(p, end);
    int32_t value = ParseInt(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
    p = tokenEnd;
    return value;
}

namespace {

template <class T> int64_t ParseNumbers(std::string_view line, T* out, int64_t capacity) {
    int64_t count = 0;
    auto take = [&](T value) {
        out[count++] = value;
        return count < capacity;
    };
    if (capacity <= 0) return 0;
    if constexpr (std::is_same_v<T, float>)
        ScanFloats(line, take);
    else
        ScanInts(line, take);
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
        uint64_t chunk = number_scan::LoadEightBytes(line.data() + i) ^ 0x2020202020202020;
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
    using number_scan::SkipSpaces;
    using number_scan::TokenEnd;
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

#include "assets/TextValues.h"

#include "platform/encoding.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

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

std::string_view NextValueToken(std::string_view& rest) {
    size_t start = 0;
    while (start < rest.size() && rest[start] == ' ') ++start;
    size_t end = start;
    while (end < rest.size() && rest[end] != ' ') ++end;
    std::string_view token = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return token;
}

int64_t ParseFloats(std::string_view line, float* out, int64_t capacity) {
    int64_t count = 0;
    while (count < capacity) {
        std::string_view token = NextValueToken(line);
        if (token.empty()) break;
        out[count++] = static_cast<float>(ParseFloat(token));
    }
    return count;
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

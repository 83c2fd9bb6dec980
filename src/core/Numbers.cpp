/*
 * Turns number tokens into doubles and 32-bit integers by the C library's rules in the C locale.
 * ParseFloat strips C white space, then lets std::from_chars read the ordinary decimal forms. It
 * hands text with a leading '+', hex floats, out-of-range values and text with no number to
 * strtod_l under a C locale that is made once. ParseInt is a hand-written atoi that saturates. The
 * Read functions cut a token from a cursor with TokenEnd, parse it and move the cursor past the
 * whole token.
 */
#include "core/Numbers.h"

#include "core/NumberScan.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// These are the six characters isspace accepts in the C locale: space, and tab through carriage
// return (\t \n \v \f \r).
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
    // The locale is built on the first call and then reused, so strtod_l ignores the process
    // locale: a comma-decimal setlocale still reads "1.5" as 1.5.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strtod needs a NUL-terminated string, and a string_view does not provide one.
    std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, cLocale);
}

}  // namespace

namespace numbers {

double ParseFloat(std::string_view token) {
    // from_chars refuses leading white space, so it is stripped here for both paths.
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
        // Clamping at 2^31 keeps the next multiply far from int64 overflow and still leaves room
        // for INT32_MIN. "-9999999999" gives 2147483648, which negates to -2147483648, while
        // "9999999999" is cut to INT32_MAX below.
        if (magnitude > int64_t{INT32_MAX} + 1) magnitude = int64_t{INT32_MAX} + 1;
    }
    if (negative) return static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

[[gnu::cold]] float ReadUncommonFloat(const char*& p, const char* end) {
    const char* tokenEnd = TokenEnd(p, end);
    double value = ParseFloat(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
    // The cursor moves to the token's end, not to where the parsed number stopped.
    p = tokenEnd;
    return static_cast<float>(value);
}

[[gnu::cold]] int32_t ReadUncommonInt(const char*& p, const char* end) {
    const char* tokenEnd = TokenEnd(p, end);
    int32_t value = ParseInt(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
    p = tokenEnd;
    return value;
}

}  // namespace numbers

// The fast path of the C-locale number conversions of Numbers.h, inline so
// that bulk readers (float arrays, index lines, weights) can scan a value line
// without a call per number.
//
// ScanFloats / ScanInts read every space-separated token of a line as a
// number, exactly as ParseFloat / ParseInt read it, and hand each to a
// callback. Plain decimals ("-12.375", "42") are read here eight digits at a
// time; every other form goes through the general conversion.
//
// Pure functions; any thread.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace numbers {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline constexpr uint64_t ASCII_ZEROS = 0x3030303030303030;

inline uint64_t LoadEightBytes(const char* p) {
    uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    return chunk;
}

// How many of the eight characters in `chunk` (first character in the lowest
// byte) are decimal digits before the first other byte. A byte's carry can
// only disturb the bytes after it, which lie past the first non-digit.
inline int LeadingDigitCount(uint64_t chunk) {
    uint64_t nibbles = (chunk & 0xF0F0F0F0F0F0F0F0) | (((chunk + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4);
    uint64_t nonDigits = nibbles ^ 0x3333333333333333;
    return nonDigits == 0 ? 8 : std::countr_zero(nonDigits) / 8;
}

// The value of the first `count` (1..8) digits of `chunk`, eight at a time.
inline uint64_t EightDigitValue(uint64_t chunk, int count) {
    uint64_t digits = (chunk - ASCII_ZEROS) << (64 - 8 * count);  // missing leading digits read as 0
    digits = digits * 10 + (digits >> 8);
    return (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
}

// Appends the run of digits at `p` to `digits` and counts them. Past 19 digits
// the value wraps, which callers refuse by the count.
[[gnu::always_inline]] inline uint64_t AccumulateDigits(const char*& p, const char* end, uint64_t digits,
                                                        int64_t& count) {
    static constexpr uint64_t SCALE[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (end - p >= 8) {
        uint64_t chunk = LoadEightBytes(p);
        int run = LeadingDigitCount(chunk);
        if (run > 0) digits = digits * SCALE[run] + EightDigitValue(chunk, run);
        p += run;
        count += run;
        if (run < 8) return digits;
    }
    for (; p < end && IsDigit(*p); ++p, ++count) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    return digits;
}

// Plain decimals ("-12.375", ".5", "7") whose value is exact by Clinger's
// rule: when the digits fit in 53 bits and the power of ten is at most 22,
// both operands of digits / 10^k are exact doubles and the one correctly
// rounded division gives exactly what strtod gives. False (nothing consumed)
// for every other form, which the general conversion then reads.
[[gnu::always_inline]] inline bool ParseExactDecimal(const char*& pos, const char* end, double& value) {
    static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int64_t MAX_DIGITS = 19;  // fewer digits always fit in 64 bits
    const char* p = pos;
    bool negative = p < end && *p == '-';
    p += negative;
    int64_t digitCount = 0;
    uint64_t digits = AccumulateDigits(p, end, 0, digitCount);
    int64_t fractionDigits = 0;
    if (p < end && *p == '.') {
        ++p;
        digits = AccumulateDigits(p, end, digits, fractionDigits);
        digitCount += fractionDigits;
    }
    if (digitCount == 0 || digitCount > MAX_DIGITS || fractionDigits > 22 || digits > (uint64_t{1} << 53)) return false;
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return false;
    double magnitude = static_cast<double>(digits) / POWERS_OF_TEN[fractionDigits];
    value = negative ? -magnitude : magnitude;
    pos = p;
    return true;
}

// Up to nine digits after an optional '-': no overflow possible, and the
// common form of every index. False for anything else.
[[gnu::always_inline]] inline bool ParseShortInt(const char*& pos, const char* end, int32_t& value) {
    const char* p = pos;
    bool negative = p < end && *p == '-';
    p += negative;
    int64_t digitCount = 0;
    uint64_t magnitude = AccumulateDigits(p, end, 0, digitCount);
    if (digitCount == 0 || digitCount > 9) return false;
    value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    pos = p;
    return true;
}

inline const char* SkipSpaces(const char* p, const char* end) {
    while (p < end && *p == ' ') ++p;
    return p;
}

inline const char* TokenEnd(const char* p, const char* end) {
    while (p < end && *p != ' ') ++p;
    return p;
}

// The general conversions of a token that the fast paths do not take (in
// Numbers.cpp, out of line so that the fast paths stay small).
float ReadUncommonFloat(const char*& p, const char* end);
int32_t ReadUncommonInt(const char*& p, const char* end);

// The number of the token at p, which must not be empty; p moves past the token.
[[gnu::always_inline]] inline float ReadFloatToken(const char*& p, const char* end) {
    double value = 0.0;
    if (!ParseExactDecimal(p, end, value)) return ReadUncommonFloat(p, end);
    p = TokenEnd(p, end);  // text after the number ("1.5abc") belongs to the token
    return static_cast<float>(value);
}

[[gnu::always_inline]] inline int32_t ReadIntToken(const char*& p, const char* end) {
    int32_t value = 0;
    if (!ParseShortInt(p, end, value)) return ReadUncommonInt(p, end);
    p = TokenEnd(p, end);
    return value;
}

// Reads the tokens of the line as numbers, handing each to take(number)
// until it returns false.
template <class TTake> [[gnu::always_inline]] inline void ScanFloats(std::string_view line, TTake take) {
    const char* end = line.data() + line.size();
    for (const char* p = SkipSpaces(line.data(), end); p < end; p = SkipSpaces(p, end))
        if (!take(ReadFloatToken(p, end))) return;
}

template <class TTake> [[gnu::always_inline]] inline void ScanInts(std::string_view line, TTake take) {
    const char* end = line.data() + line.size();
    for (const char* p = SkipSpaces(line.data(), end); p < end; p = SkipSpaces(p, end))
        if (!take(ReadIntToken(p, end))) return;
}

}  // namespace numbers

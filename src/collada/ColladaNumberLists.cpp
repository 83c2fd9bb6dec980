// Number lists and name lists of COLLADA documents: white-space-separated
// tokens, each number read exactly as the model readers read it.
#include "collada/ColladaNumberLists.h"

#include "core/NumberScan.h"
#include "core/Numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace collada {
namespace {

constexpr std::array<bool, 256> MakeWhiteSpace() {
    std::array<bool, 256> table{};
    for (char c : {' ', '\t', '\n', '\r', '\v', '\f'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> WHITE_SPACE = MakeWhiteSpace();

inline bool IsWhiteSpace(char c) { return WHITE_SPACE[static_cast<unsigned char>(c)]; }

inline const char* SkipWhiteSpace(const char* p, const char* end) {
    while (p < end && IsWhiteSpace(*p)) ++p;
    return p;
}

inline const char* TokenEnd(const char* p, const char* end) {
    while (p < end && !IsWhiteSpace(*p)) ++p;
    return p;
}

// Calls take(tokenStart, tokenEnd) for each token until `limit` tokens or the text's end.
template <class TTake> void ForEachToken(std::string_view text, int64_t limit, TTake take) {
    const char* end = text.data() + text.size();
    int64_t taken = 0;
    for (const char* p = SkipWhiteSpace(text.data(), end); p < end && taken < limit; p = SkipWhiteSpace(p, end)) {
        const char* tokenEnd = TokenEnd(p, end);
        take(p, tokenEnd);
        p = tokenEnd;
        ++taken;
    }
}

// Reserve for the numbers a text can hold at most (one per two bytes), never
// for a count the document merely states.
template <class T> void ReserveFor(std::vector<T>& out, std::string_view text, int64_t limit) {
    int64_t possible = std::min<int64_t>(limit, static_cast<int64_t>(text.size() / 2 + 1));
    out.reserve(out.size() + static_cast<size_t>(std::max<int64_t>(possible, 0)));
}

// Bit i set when p[i] is white space, for the 64 bytes from p.
inline uint64_t WhiteSpaceMask(const char* p) {
#if defined(__SSE2__)
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
        // '\t' '\n' '\v' '\f' '\r' are 9..13: the byte less 9 is at most 4 (unsigned).
        const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab);
        const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(space, control)));
        mask |= uint64_t{bits} << (16 * part);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t{IsWhiteSpace(p[i])} << i;
    return mask;
#endif
}

// The number parsers read a plain decimal in one pass and take the token as
// ended when white space (or the text's end) follows; any other token is
// delimited first and read by the general conversion, exactly as the model
// readers read it. Two ways of walking the tokens, each where it measured
// fastest: token by token (the decimals of float lists, whose digit loops
// keep the processor busy while the next token is found), and by blocks
// (index lists, below).
template <class T, class TFast, class TGeneral>
[[gnu::always_inline]] inline void ScanTokenByToken(std::string_view text, int64_t limit, TFast fast, TGeneral general,
                                                    std::vector<T>& out) {
    ReserveFor(out, text, limit);
    const char* end = text.data() + text.size();
    int64_t taken = 0;
    for (const char* p = SkipWhiteSpace(text.data(), end); p < end && taken < limit; p = SkipWhiteSpace(p, end), ++taken) {
        const char* next = p;
        T value{};
        if (fast(next, end, value) && (next == end || IsWhiteSpace(*next))) {
            out.push_back(value);
            p = next;
            continue;
        }
        const char* tokenEnd = TokenEnd(p, end);
        out.push_back(general(p, tokenEnd));
        p = tokenEnd;
    }
}

// By blocks: the tokens are found 64 bytes at a time from a mask of white
// space, so that finding the next short index does not wait for the reading
// of this one; the last bytes go token by token.
template <class T, class TFast, class TGeneral>
[[gnu::always_inline]] inline void ScanByBlocks(std::string_view text, int64_t limit, TFast fast, TGeneral general,
                                                std::vector<T>& out) {
    ReserveFor(out, text, limit);
    const char* const end = text.data() + text.size();
    // Reads the token at p; the end of the token it found.
    auto readToken = [&](const char* p) __attribute__((always_inline)) {
        const char* next = p;
        T value{};
        if (fast(next, end, value) && (next == end || IsWhiteSpace(*next))) {
            out.push_back(value);
            return next;
        }
        const char* tokenEnd = TokenEnd(p, end);
        out.push_back(general(p, tokenEnd));
        return tokenEnd;
    };
    int64_t taken = 0;
    const char* block = text.data();
    uint64_t whiteBefore = 1;  // whether the byte before the block is white space (the text's start counts as such)
    for (; end - block >= 64 && taken < limit; block += 64) {
        const uint64_t white = WhiteSpaceMask(block);
        for (uint64_t starts = ~white & ((white << 1) | whiteBefore); starts != 0 && taken < limit; starts &= starts - 1, ++taken)
            readToken(block + std::countr_zero(starts));
        whiteBefore = white >> 63;
    }
    // A token that began in the last block was read there.
    const char* p = whiteBefore ? block : TokenEnd(block, end);
    for (p = SkipWhiteSpace(p, end); p < end && taken < limit; p = SkipWhiteSpace(p, end), ++taken) p = readToken(p);
}

// Appends the run of digits at p to `digits`; the number of digits read.
[[gnu::always_inline]] inline int64_t ReadDigits(const char*& p, const char* end, uint64_t& digits) {
    const char* start = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    return p - start;
}

static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static constexpr double SIGNS[] = {1.0, -1.0};

// Plain decimals ("-0.123456", "12", ".5") by the exact rule of the model
// readers' fast path (core/NumberScan.h): with at most 19 digits, a value
// below 2^53 and at most 22 fraction digits, digits / 10^k is one correctly
// rounded division and equals what strtod gives. Written for the short numbers
// of exported documents: plain digit loops and no branch on the sign. (Eight
// digits at a time measured slower here: the digit loops' branches are
// predicted, so finding the next token overlaps the reading of this one.)
[[gnu::always_inline]] inline bool ParseShortDecimal(const char*& pos, const char* end, float& value) {
    const char* p = pos;
    const bool negative = p < end && *p == '-';
    p += negative;
    uint64_t digits = 0;
    int64_t count = ReadDigits(p, end, digits);
    int64_t fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        fraction = ReadDigits(p, end, digits);
        count += fraction;
    }
    if (count == 0 || count > 19 || fraction > 22 || digits > (uint64_t{1} << 53)) return false;
    value = static_cast<float>(static_cast<double>(digits) / POWERS_OF_TEN[fraction] * SIGNS[negative]);
    pos = p;
    return true;  // a following 'e' or other letter is not white space: the general conversion takes the token
}

// Index lists are almost all short unsigned numbers. Up to seven digits are
// read from one eight-byte word when that much text remains; otherwise a plain
// digit loop takes up to nine digits (no overflow possible) after an optional
// '-', and the general conversion decides the rest.
[[gnu::always_inline]] inline bool ParseIndexWord(const char*& pos, const char* end, int32_t& value) {
    if (end - pos < 8) return false;
    const uint64_t word = numbers::LoadEightBytes(pos);
    const int count = numbers::LeadingDigitCount(word);
    if (count == 0 || count == 8) return false;
    value = static_cast<int32_t>(numbers::EightDigitValue(word, count));
    pos += count;
    return true;
}

[[gnu::always_inline]] inline bool ParseShortIndex(const char*& pos, const char* end, int32_t& value) {
    const char* p = pos;
    bool negative = p < end && *p == '-';
    p += negative;
    const char* digits = p;
    uint32_t magnitude = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) magnitude = magnitude * 10 + static_cast<uint32_t>(*p++ - '0');
    if (p == digits || p - digits > 9) return false;
    value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    pos = p;
    return true;
}

}  // namespace

bool IsListWhiteSpace(char c) { return IsWhiteSpace(c); }

void ParseFloatList(std::string_view text, int64_t limit, std::vector<float>& out) {
    ScanTokenByToken<float>(
        text, limit, [](const char*& p, const char* end, float& value) { return ParseShortDecimal(p, end, value); },
        [](const char* p, const char* end) { return numbers::ReadFloatToken(p, end); }, out);
}

void ParseIntList(std::string_view text, int64_t limit, std::vector<int32_t>& out) {
    ScanByBlocks<int32_t>(
        text, limit,
        [](const char*& p, const char* end, int32_t& value) {
            return ParseIndexWord(p, end, value) || ParseShortIndex(p, end, value);
        },
        [](const char* p, const char* end) { return numbers::ReadIntToken(p, end); }, out);
}

int ParseFloatsInto(std::string_view text, float* values, int count) {
    std::vector<float> numbers;
    ParseFloatList(text, count, numbers);
    std::copy(numbers.begin(), numbers.end(), values);
    return static_cast<int>(numbers.size());
}

bool ParseExactFloats(std::string_view text, float* values, int count, int& read) {
    read = 0;
    bool exact = true;
    ForEachToken(text, count, [&](const char* p, const char* end) {
        if (*p == '+') ++p;  // from_chars takes no plus sign
        double value = 0.0;
        auto [stop, error] = std::from_chars(p, end, value);
        if (error != std::errc() || stop != end || !std::isfinite(value)) exact = false;
        else if (exact) values[read++] = static_cast<float>(value);
    });
    return exact;
}

void SplitNames(std::string_view text, int64_t limit, std::vector<std::string_view>& out) {
    ForEachToken(text, limit, [&](const char* p, const char* end) {
        out.emplace_back(p, static_cast<size_t>(end - p));
    });
}

}  // namespace collada

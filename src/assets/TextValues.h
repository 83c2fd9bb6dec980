// Values in the model formats' text: numbers, value lines and names.
//
// Numbers convert exactly as the C library does in the C locale, whatever the
// process locale: a float is the longest prefix of the token that strtod
// accepts (leading white space and '+' allowed, hex floats, inf and nan;
// nothing gives 0), read as a double and narrowed to 32 bits; an integer is
// the atoi prefix (digits after an optional sign, 0 for none), saturated to the
// 32-bit range. Plain decimals are read by the exact fast path of
// NumberScan.h, other decimal forms by std::from_chars (which gives the same
// doubles as strtod), and the rest by the C library itself.
//
// A value line is split at spaces only (no tabs). Names become UTF-16 texts
// decoded from CP932, the code page the files were written in.
//
// Pure functions; any thread.
#pragma once

#include "app/CText.h"

#include <cstdint>
#include <string_view>

double ParseFloat(std::string_view token);
int32_t ParseInt(std::string_view token);

// The numbers of a value line, in order, each token read as ParseFloat or
// ParseInt reads it (bulk readers that place numbers themselves use
// ScanFloats / ScanInts of NumberScan.h).
//
// Into out[0..capacity); returns how many were read, later numbers are ignored.
int64_t ParseFloats(std::string_view line, float* out, int64_t capacity);
int64_t ParseInts(std::string_view line, int32_t* out, int64_t capacity);
// How many space-separated tokens (so how many numbers) the line holds.
int64_t CountTokens(std::string_view line);

// Walks the space-separated tokens of a value line as texts.
class CValueTokens {
public:
    explicit CValueTokens(std::string_view line) : m_rest(line) {}
    // The next token; empty when no token is left.
    std::string_view NextText();

private:
    std::string_view m_rest;
};

// Decodes CP932 bytes into a text (cut to the text's capacity).
void AssignText(CText& text, std::string_view bytes);

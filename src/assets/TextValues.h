// Values in the model formats' text: numbers, value lines and names.
//
// Numbers convert exactly as the C library does in the C locale, whatever the
// process locale: a float is the longest prefix of the token that strtod
// accepts (leading white space and '+' allowed, hex floats, inf and nan;
// nothing gives 0), read as a double and narrowed to 32 bits; an integer is
// the atoi prefix (digits after an optional sign, 0 for none), saturated to the
// 32-bit range. The common decimal forms go through std::from_chars, which
// gives the same doubles as strtod; every other form takes the C library path.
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

// The next space-separated token of `rest` (consumed from it); empty when no
// token is left.
std::string_view NextValueToken(std::string_view& rest);

// Reads the numbers of a value line in order into out[0..capacity) and returns
// how many it read; numbers past `capacity` are ignored.
int64_t ParseFloats(std::string_view line, float* out, int64_t capacity);
// Appends every integer of a value line to `out`.
template <class TVector> void ParseInts(std::string_view line, TVector& out) {
    for (std::string_view token = NextValueToken(line); !token.empty(); token = NextValueToken(line))
        out.push_back(ParseInt(token));
}

// Decodes CP932 bytes into a text (cut to the text's capacity).
void AssignText(CText& text, std::string_view bytes);

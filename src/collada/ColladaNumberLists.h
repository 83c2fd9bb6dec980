// Number lists and name lists: the white-space-separated tokens of an
// element's text. Any run of white space separates tokens, and every number
// reads exactly as the model readers read it, so a number means the same in
// a .dae and in the .mdl written from it.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace collada {

// Whether c separates the tokens of a list (space, tab, line feed, carriage return, vertical tab, form feed).
bool IsListWhiteSpace(char c);

// The numbers of a text, each read as the model readers read numbers (floats
// in double precision, then narrowed), at most `limit` of them, appended to
// `out`. Memory grows only with the numbers actually present.
void ParseFloatList(std::string_view text, int64_t limit, std::vector<float>& out);
void ParseIntList(std::string_view text, int64_t limit, std::vector<int32_t>& out);
// At most `count` floats of the text into values[0..count); returns how many.
int ParseFloatsInto(std::string_view text, float* values, int count);
// At most `count` numbers of the text into values[0..count), `read` of them;
// false when a token is not entirely a decimal number (a comma as the decimal
// mark, "2,000000", is not one). For the few single values where a misread
// number is worse than the default: colours and factors.
bool ParseExactFloats(std::string_view text, float* values, int count, int& read);
// The tokens of a text, at most `limit` of them.
void SplitNames(std::string_view text, int64_t limit, std::vector<std::string_view>& out);

}  // namespace collada

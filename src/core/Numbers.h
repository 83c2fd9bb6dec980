// Numbers in text, read exactly as the C library reads them in the C locale,
// whatever the process locale is. The model readers and config.ini both read
// their numbers through here.
//
// A float is the longest prefix of the token that strtod accepts (leading
// white space and '+' allowed, hex floats, inf and nan; nothing gives 0), read
// as a double. An integer is the atoi prefix (white space, optional sign,
// digits; 0 for none), saturated to the 32-bit range instead of overflowing.
// Plain decimals take the exact fast path of NumberScan.h, other decimal forms
// std::from_chars (which gives the same doubles as strtod), the rest the C
// library itself.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace numbers {

double ParseFloat(std::string_view token);
int32_t ParseInt(std::string_view token);

}  // namespace numbers

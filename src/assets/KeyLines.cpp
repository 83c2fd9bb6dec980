#include "assets/KeyLines.h"

#include "assets/RecordBudget.h"
#include "assets/TextValues.h"
#include "platform/base/encoding.h"

#include <algorithm>

namespace assets {

namespace {

constexpr CSeparators MakeSeparators(std::string_view bytes) {
    CSeparators separators{};
    for (char c : bytes) separators.m_isSeparator[static_cast<unsigned char>(c)] = true;
    return separators;
}

// One growth of the array, then the numbers are read straight into it.
template <class T, class TParse>
bool AppendNumbers(CLineReader& lines, std::string_view line, CArray* values, TParse parse) {
    int64_t count = CountTokens(line);
    if (count == 0) return true;
    int64_t first = values->m_count;
    if (!AppendCharged(lines, values, nullptr, count)) return false;
    T* out = reinterpret_cast<T*>(values->Get(first));
    int64_t read = parse(line, out, count);
    std::fill(out + read, out + count, T{});  // both split at spaces alone: a guard, not a case
    return true;
}

// Separators are ASCII and never a CP932 lead byte, but '[' and ']' (and '\'
// and '|') are trail bytes of common characters ("ー" is 81 5B): a token runs
// a character at a time, so a trail byte always stays with its lead byte.
std::string_view NextToken(std::string_view& rest, const CSeparators& separators) {
    size_t start = 0;
    while (start < rest.size() && separators.Contains(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !separators.Contains(rest[end]))
        end += (platform::encoding::IsCp932LeadByte(static_cast<unsigned char>(rest[end])) && end + 1 < rest.size()) ? 2 : 1;
    std::string_view token = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return token;
}

}  // namespace

constinit const CSeparators OUTER_SEPARATORS = MakeSeparators(" []<>");
constinit const CSeparators DATA_SEPARATORS = MakeSeparators(" <>");
constinit const CSeparators BONE_SEPARATORS = MakeSeparators(" \t<>");

CKeyLine SplitKeyLine(std::string_view line, const CSeparators& separators) {
    CKeyLine keyLine;
    keyLine.m_key = NextToken(line, separators);
    keyLine.m_value = NextToken(line, separators);
    return keyLine;
}

bool ReadFirstTokenLine(CLineReader& lines, CText& text) {
    std::string_view line;
    if (!lines.ReadLine(line)) return false;
    AssignText(text, CValueTokens(line).NextText());
    return true;
}

bool ReadFloatLine(CLineReader& lines, float* values, int count, CLineLimit limit) {
    std::string_view line;
    if (!lines.ReadLine(line, limit)) return false;
    int64_t read = ParseFloats(line, values, count);
    std::fill(values + read, values + count, 0.0f);
    return true;
}

bool AppendFloats(CLineReader& lines, std::string_view line, CArray* values) {
    return AppendNumbers<float>(lines, line, values, ParseFloats);
}

bool AppendInts(CLineReader& lines, std::string_view line, CArray* values) {
    return AppendNumbers<int32_t>(lines, line, values, ParseInts);
}

}  // namespace assets

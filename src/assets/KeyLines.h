// Key lines and blocks of the .mdl, .ani and .cdr formats.
//
// A key line's first token is its key and its second token (if any) its value;
// further tokens are ignored. Which bytes separate tokens depends on where the
// line stands (CSeparators). Lines are split at character boundaries of the
// files' code page (CP932): the trail byte of a two-byte character is never a
// separator, even when it is '[' or ']' ("ボーン" keeps its 81 5B). Keys match
// exactly and case-sensitively, and a
// line whose key the current block does not know is skipped. A block starts at
// its begin key and runs to its end key, which the block consumes; a block cut
// off by the end of the input adds nothing.
//
// Pure text handling over a CLineReader; one thread per reader.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"
#include "assets/LineReader.h"
#include "platform/base/fs.h"

#include <array>
#include <string_view>

namespace assets {

struct CSeparators {
    std::array<bool, 256> m_isSeparator;
    bool Contains(char c) const { return m_isSeparator[static_cast<unsigned char>(c)]; }
};

// Top level and material, texture, geometry and collider blocks; .ani files:
// space, '[', ']', '<', '>'.
extern const CSeparators OUTER_SEPARATORS;
// Float array, polygon data and weights blocks: space, '<', '>'.
extern const CSeparators DATA_SEPARATORS;
// Bone blocks: space, tab, '<', '>'.
extern const CSeparators BONE_SEPARATORS;

struct CKeyLine {
    std::string_view m_key;
    std::string_view m_value;
};

CKeyLine SplitKeyLine(std::string_view line, const CSeparators& separators);

// Reads key lines up to the block's end key, calling onKey(const CKeyLine&)
// for every other line (onKey may read value lines itself). True when the end
// key was reached, false when the input ended first.
template <class TOnKey>
bool ReadBlock(CLineReader& lines, const CSeparators& separators, std::string_view endKey, TOnKey&& onKey) {
    std::string_view line;
    while (lines.ReadLine(line)) {
        CKeyLine keyLine = SplitKeyLine(line, separators);
        if (keyLine.m_key == endKey) return true;
        onKey(keyLine);
    }
    return false;
}

// The one way the three readers open their file: every top-level key line
// (split at OUTER_SEPARATORS) goes to onKey(CLineReader&, const CKeyLine&),
// which may read value lines and blocks itself and returns false to stop the
// read early. False only when the file cannot be opened.
template <class TOnKey> bool ReadKeyedFile(std::u16string_view fileName, TOnKey&& onKey) {
    platform::fs::CFile file = platform::fs::OpenForRead(fileName);
    if (!file) return false;
    CLineReader lines(file.get());
    std::string_view line;
    while (lines.ReadLine(line))
        if (!onKey(lines, SplitKeyLine(line, OUTER_SEPARATORS))) break;
    return true;
}

// Value lines: the one line after a key, whatever it holds. Each gives false
// (and changes nothing) when the input has ended.
//
// The first space-separated token of the next line, as a text (MODEL_ID and
// the other "next line, first token" keys).
bool ReadFirstTokenLine(CLineReader& lines, CText& text);
// Exactly `count` floats from the next line; numbers missing from the line
// count 0, further numbers are ignored (colours, matrices).
bool ReadFloatLine(CLineReader& lines, float* values, int count, CLineLimit limit);

// Appends every number of a value line to `values` (records of float or of
// int32), charging them to the budget first; false when it refuses.
bool AppendFloats(CLineReader& lines, std::string_view line, CArray* values);
bool AppendInts(CLineReader& lines, std::string_view line, CArray* values);

}  // namespace assets

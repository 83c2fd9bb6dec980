// CFormatWriter: the text that the .mdl, .ani and .cdr writers produce, in
// the forms their readers accept.
//
// The writers build a file in memory with this class and save it in one go.
// Every line stays within the limit its reader gives that kind of line, so no
// part of a long line is ever read back as a line of its own:
//
// - Numbers are written in the shortest form that the readers turn back into
//   the same 32-bit float (std::to_chars; in the rare case where reading that
//   form as a double and narrowing it would land on a neighbouring float, the
//   float's exact value as a double is written instead). Integers in decimal.
// - Names are encoded in CP932, the files' code page. A name cannot hold the
//   separators of the lines it is written on, so space, tab, CR, LF, '[', ']',
//   '<' and '>' become '_' everywhere (one rule, so that a name written in two
//   places stays equal to itself); characters CP932 lacks become '?'; and a
//   name too long for its line is cut. Each such change is noted in the
//   CWriteNotes, so a caller can tell the user which names did not survive.
//
// One writer per file; any thread.
#pragma once

#include "core/CText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

// What a writer could not keep exactly (renamed or cut names, data the format
// cannot hold). Empty when reading the file gives back exactly what was written.
struct CWriteNotes {
    std::vector<std::string> m_messages;  // UTF-8, one per change
};

// Limits of the lines as the readers take them.
constexpr int64_t KEY_LINE_CHARACTERS = 1023;        // key lines and "next line, first token" values
constexpr int64_t BONE_ARRAY_LINE_CHARACTERS = 44799;
constexpr int64_t TEX_ID_LINE_CHARACTERS = 1023;
constexpr int64_t KEY_TIME_LINE_CHARACTERS = 39999;

class CFormatWriter {
public:
    explicit CFormatWriter(CWriteNotes* notes) : m_notes(notes) {}

    // A line holding only the key.
    void Key(std::string_view key);
    // "KEY value" on one line (the value cut to fit the key line), or just the
    // key when the name is empty.
    void KeyName(std::string_view key, const CText& name, std::string_view what);
    // "KEY number" on one line.
    void KeyInt(std::string_view key, int64_t value);
    void KeyFloat(std::string_view key, float value);
    // A line holding one name (the "next line, first token" values).
    void NameLine(const CText& name, std::string_view what);
    // A line of floats / integers separated by single spaces.
    void FloatLine(const float* values, int64_t count);
    void IntLine(const int32_t* values, int64_t count);
    // Names as tokens of value lines of at most `lineCharacters` characters:
    // for each line, `key` (and its count when withCount) is written first,
    // then the line. Empty names cannot be tokens and are left out (noted).
    void NameListLines(std::string_view key, bool withCount, const std::vector<const CText*>& names,
                       int64_t lineCharacters, std::string_view what);

    // Numbers in the exact forms described above, appended to `out`.
    static void AppendFloat(std::string& out, float value);
    static void AppendInt(std::string& out, int64_t value);
    // The value to write for a stored bone index so that the reader, which
    // adds 0.00001 to every bone index it reads, gives back the stored value
    // (for a .mdl-read index that is the file's own number).
    static float FileBoneIndex(float stored);

    // The encoded, separator-free form of a name, cut to `maxCharacters`.
    std::string EncodeName(const CText& name, int64_t maxCharacters, std::string_view what);
    void Note(std::string message);
    // A text in UTF-8, for notes.
    static std::string Printable(const CText& text);

    std::string& Text() { return m_text; }
    // Writes the text to the file. False when the file cannot be written.
    bool Save(std::u16string_view fileName) const;

private:
    std::string m_text;
    CWriteNotes* m_notes;
};

}  // namespace assets

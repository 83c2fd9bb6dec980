// Values in the model formats' text: value lines of numbers, and names.
//
// Each number converts as numbers::ParseFloat / numbers::ParseInt of
// core/Numbers.h converts it (floats then narrowed to 32 bits).
//
// A value line is split at spaces only (no tabs). Names become UTF-16 texts
// decoded from CP932, the code page the files were written in.
//
// Pure functions; any thread.
#pragma once

#include "core/CText.h"

#include <cstdint>
#include <string_view>

namespace assets {

// The numbers of a value line, in order, each token read as numbers::ParseFloat
// or numbers::ParseInt reads it (bulk readers that place numbers themselves use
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

}  // namespace assets

/*
 * Builds the text of model, animation and collider files in memory. Numbers are formatted so that
 * the readers' parser gives back the same float bits. Names lose line separators, are encoded in
 * CP932 and are cut in characters to their line limit, and each change is reported through Note.
 * List writing packs tokens into lines under a character budget. Save writes the gathered text in
 * one go.
 */
#include "assets/FormatWriter.h"

#include "core/Numbers.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace assets {
namespace {

// The bias the readers add to every bone index; FileBoneIndex subtracts it before writing.
constexpr float BONE_INDEX_BIAS = 0.00001f;

bool IsLineSeparator(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'[' || c == u']' || c == u'<' || c == u'>';
}

// The bytes of at most `maxCharacters` CP932 characters of `bytes`.
size_t Cp932Prefix(std::string_view bytes, int64_t maxCharacters) {
    size_t i = 0;
    // A lead byte followed by at least one more byte counts as one two-byte character; a lead byte
    // in the last position counts alone. For example, a lead byte, 'A', then a final lead byte
    // give 2 characters over 3 bytes.
    for (int64_t characters = 0; characters < maxCharacters && i < bytes.size(); ++characters)
        i += (platform::encoding::IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    return i;
}

int64_t Cp932Characters(std::string_view bytes) {
    int64_t characters = 0;
    // Steps exactly like Cp932Prefix, so a token counted here agrees with where a prefix would
    // have cut it.
    for (size_t i = 0; i < bytes.size(); ++characters)
        i += (platform::encoding::IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    return characters;
}

bool SameFloat(float a, float b) {
    // Any two NaNs count as equal whatever their payload. Otherwise the bit patterns must match,
    // so 0.0f and -0.0f differ.
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

float ReadBack(std::string_view text) { return static_cast<float>(numbers::ParseFloat(text)); }

}  // namespace

void CFormatWriter::AppendFloat(std::string& out, float value) {
    char buffer[64];
    std::to_chars_result shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<size_t>(shortest.ptr - buffer));
    // The shortest form is read back through numbers::ParseFloat, the readers' own parser, rather
    // than trusting the standard round trip.
    if (!SameFloat(ReadBack(text), value)) {
        // The readers take a double and narrow it; the float's exact value as
        // a double always narrows back to the float itself.
        shortest = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
        text = std::string_view(buffer, static_cast<size_t>(shortest.ptr - buffer));
    }
    out.append(text);
}

void CFormatWriter::AppendInt(std::string& out, int64_t value) {
    // 24 bytes hold the 20 characters of the most negative 64-bit integer.
    char buffer[24];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

float CFormatWriter::FileBoneIndex(float stored) {
    auto restores = [stored](float written) { return SameFloat(written + BONE_INDEX_BIAS, stored); };
    // Infinities and NaN are written as they are, with no search.
    if (!std::isfinite(stored)) return stored;
    // A whole number first: what a hand-written or .mdl-read index was.
    float whole = std::round(stored - BONE_INDEX_BIAS);
    // For example, a stored 3.00001f gives round(3.00001 - 0.00001) = 3. Since 3 + 0.00001 gives
    // back the stored float, 3 is written.
    if (restores(whole)) return whole;
    float guess = stored - BONE_INDEX_BIAS;
    float up = guess;
    float down = guess;
    // Otherwise up to 16 floats on each side of stored minus the bias are tried, nearest first,
    // for one that the reader's addition maps back to exactly the stored value.
    for (int step = 0; step < 16; ++step) {
        if (restores(up)) return up;
        if (restores(down)) return down;
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
    }
    return guess;  // no float reads back exactly (tiny values near zero): the nearest
}

std::string CFormatWriter::Printable(const CText& text) { return platform::encoding::Utf16ToUtf8(text.View()); }

void CFormatWriter::Note(std::string message) {
    if (m_notes) m_notes->m_messages.push_back(std::move(message));
}

std::string CFormatWriter::EncodeName(const CText& name, int64_t maxCharacters, std::string_view what) {
    std::u16string text(name.View());
    bool renamed = false;
    for (char16_t& c : text) {
        if (IsLineSeparator(c)) {
            c = u'_';
            renamed = true;
        }
    }
    std::string bytes = platform::encoding::EncodeCp932(text);
    // A name that had no separators but does not decode back to itself has lost characters CP932
    // lacks, and that also counts as a rename.
    if (!renamed && platform::encoding::DecodeCp932(bytes) != text) renamed = true;
    // The cut is counted in characters, not bytes, and never splits a two-byte character.
    size_t kept = Cp932Prefix(bytes, maxCharacters);
    bool cut = kept < bytes.size();
    bytes.resize(kept);
    if (renamed || cut) {
        // The note shows the name as the reader will get it, decoded from the final bytes.
        Note(std::string(what) + " \"" + Printable(name) + "\" is written as \"" +
             platform::encoding::Utf16ToUtf8(platform::encoding::DecodeCp932(bytes)) + "\"" +
             (cut ? " (cut to fit its line)" : ""));
    }
    return bytes;
}

void CFormatWriter::Key(std::string_view key) {
    m_text.append(key);
    m_text.push_back('\n');
}

void CFormatWriter::KeyName(std::string_view key, const CText& name, std::string_view what) {
    m_text.append(key);
    if (!name.IsEmpty()) {
        m_text.push_back(' ');
        // The value gets what the key line leaves after the key and one space. For VERTEX_ID (9
        // characters) that is 1023 - 9 - 1 = 1013 characters.
        m_text.append(EncodeName(name, KEY_LINE_CHARACTERS - static_cast<int64_t>(key.size()) - 1, what));
    }
    m_text.push_back('\n');
}

void CFormatWriter::KeyInt(std::string_view key, int64_t value) {
    m_text.append(key);
    m_text.push_back(' ');
    AppendInt(m_text, value);
    m_text.push_back('\n');
}

void CFormatWriter::KeyFloat(std::string_view key, float value) {
    m_text.append(key);
    m_text.push_back(' ');
    AppendFloat(m_text, value);
    m_text.push_back('\n');
}

void CFormatWriter::NameLine(const CText& name, std::string_view what) {
    m_text.append(EncodeName(name, KEY_LINE_CHARACTERS, what));
    m_text.push_back('\n');
}

void CFormatWriter::FloatLine(const float* values, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) m_text.push_back(' ');
        AppendFloat(m_text, values[i]);
    }
    m_text.push_back('\n');
}

void CFormatWriter::IntLine(const int32_t* values, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) m_text.push_back(' ');
        AppendInt(m_text, values[i]);
    }
    m_text.push_back('\n');
}

void CFormatWriter::NameListLines(std::string_view key, bool withCount, const std::vector<const CText*>& names,
                                  int64_t lineCharacters, std::string_view what) {
    std::vector<std::string> tokens;
    for (const CText* name : names) {
        // A list line separates its tokens by spaces, so an empty name would vanish and shift
        // every name after it.
        if (name->IsEmpty()) {
            Note("an empty " + std::string(what) + " cannot be written in a list of names and is left out");
            continue;
        }
        tokens.push_back(EncodeName(*name, lineCharacters, what));
    }
    size_t next = 0;
    while (next < tokens.size()) {
        // As many tokens as fit the line; at least one (each fits on its own).
        size_t end = next;
        int64_t characters = 0;
        while (end < tokens.size()) {
            // Characters are summed, not bytes, and each token after the first costs one more for
            // its space. The first token of a line is always taken, since EncodeName already cut
            // it to lineCharacters. For example, with a limit of 10, tokens of 4, 4 and 3
            // characters give 4, then 9, then 13, so the third token starts a new line.
            int64_t added = Cp932Characters(tokens[end]) + (end > next ? 1 : 0);
            if (end > next && characters + added > lineCharacters) break;
            characters += added;
            ++end;
        }
        // Every packed line gets its own key line, carrying that line's token count when withCount
        // is set.
        if (withCount) KeyInt(key, static_cast<int64_t>(end - next));
        else Key(key);
        for (size_t i = next; i < end; ++i) {
            if (i > next) m_text.push_back(' ');
            m_text.append(tokens[i]);
        }
        m_text.push_back('\n');
        next = end;
    }
}

bool CFormatWriter::Save(std::u16string_view fileName) const {
    platform::fs::CFile file = platform::fs::OpenForWrite(fileName);
    if (!file) return false;
    // An empty text skips fwrite. Success also needs the flush to succeed and no error flag set on
    // the stream.
    if (!m_text.empty() && std::fwrite(m_text.data(), 1, m_text.size(), file.get()) != m_text.size()) return false;
    return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

}  // namespace assets

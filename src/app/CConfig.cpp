#include "app/CConfig.h"

#include "app/config_keys.h"
#include "core/Numbers.h"
#include "platform/base/atomic_file.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

constexpr char CONFIG_FILE_NAME[] = "config.ini";
// Lines are handled in pieces of this many bytes at most (a 1024-byte buffer).
constexpr size_t LINE_PIECE_BYTES = 1023;

void SetColor(int32_t color[4], int32_t a, int32_t r, int32_t g, int32_t b) {
    color[0] = a;
    color[1] = r;
    color[2] = g;
    color[3] = b;
}

// Reads the next piece of a line: up to and including its line feed, at most
// LINE_PIECE_BYTES bytes. CR LF reads as a single LF, as text mode does.
bool ReadLinePiece(std::FILE* file, std::string& piece) {
    piece.clear();
    int c = 0;
    while (piece.size() < LINE_PIECE_BYTES && (c = std::fgetc(file)) != EOF) {
        if (c == '\r') {
            int next = std::fgetc(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

// The next token of `text` from `position`, skipping leading delimiters.
std::string_view NextToken(std::string_view text, size_t& position, std::string_view delimiters) {
    size_t start = text.find_first_not_of(delimiters, position);
    if (start == std::string_view::npos) {
        position = text.size();
        return {};
    }
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) end = text.size();
    position = end < text.size() ? end + 1 : end;
    return text.substr(start, end - start);
}

std::string FormatFloat(float value) {
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = uselocale(cLocale);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    uselocale(previous);
    return buffer;
}

// The CP932 form of a string value, cut at a character boundary so that the
// whole line (key, " = ", value, line feed) reads back as one piece.
std::string EncodeStringValue(const CText& text, size_t budget) {
    std::string encoded;
    for (char16_t unit : text.View()) {
        std::string character = platform::encoding::EncodeCp932(std::u16string_view(&unit, 1));
        if (encoded.size() + character.size() > budget) break;
        encoded += character;
    }
    return encoded;
}

// A number that is no finite float (inf, nan, 1e39) leaves the key as it
// was: converted, it would be undefined, and saved it would not read back.
void SetFloat(float* field, double value) {
    if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max()) *field = static_cast<float>(value);
}

}  // namespace

CConfig::CConfig() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_rotationX = 1.1f;
    m_rotationZ = -2.5f;
    m_lightPos[0] = m_lightPos[1] = m_lightPos[2] = 10.0f;
    SetColor(m_bkColor, 255, 140, 110, 110);
    SetColor(m_textColor, 255, 200, 180, 180);
    SetColor(m_barColor, 255, 100, 70, 70);
    SetColor(m_viewerBkColor, 255, 220, 220, 220);
    SetColor(m_menuBkColor, 255, 110, 80, 80);
    SetColor(m_menuTextColor, 255, 220, 200, 200);
    m_modelPath.Assign(u"mabu1.43a.dae");
    m_extModel.Assign(u".mdl");
    m_extAnim.Assign(u".ani");
    m_extDae.Assign(u".dae");
    m_extCdr.Assign(u".cdr");
}

bool CConfig::Load() { return Load(CONFIG_FILE_NAME); }

bool CConfig::Load(const std::filesystem::path& path) {
    platform::fs::CFile file = platform::fs::OpenForRead(platform::encoding::Utf8ToUtf16(path.string()));
    if (!file) return false;
    const std::vector<CConfigKey> keys = ConfigKeys(*this);
    std::string piece;
    while (ReadLinePiece(file.get(), piece)) {
        // The line is a C string: anything after a NUL byte is not part of it.
        std::string_view line(piece.c_str());
        size_t position = 0;
        std::string_view key = NextToken(line, position, " =");
        std::string_view value = NextToken(line, position, " =\n");
        if (key.empty() || value.empty()) continue;  // a key without a value is ignored
        for (const CConfigKey& entry : keys) {
            if (key != entry.m_name) continue;
            std::string text(value);
            switch (entry.m_kind) {
            case CConfigKey::Kind::String: entry.m_text->Assign(platform::encoding::DecodeCp932(text)); break;
            case CConfigKey::Kind::Integer: *entry.m_integer = numbers::ParseInt(text); break;
            case CConfigKey::Kind::Float: SetFloat(entry.m_float, numbers::ParseFloat(text)); break;
            }
        }
    }
    return true;
}

bool CConfig::Save() const {
    std::string problem;
    return Save(CONFIG_FILE_NAME, &problem);
}

bool CConfig::Save(const std::filesystem::path& file, std::string* problem) const {
    return platform::fs::WriteFileAtomically(file, Text(), problem);
}

std::string CConfig::Text() const {
    std::string text;
    for (const CConfigKey& entry : ConfigKeys(const_cast<CConfig&>(*this))) {
        std::string line = std::string(entry.m_name) + " = ";
        switch (entry.m_kind) {
        case CConfigKey::Kind::String:
            line += EncodeStringValue(*entry.m_text, LINE_PIECE_BYTES - line.size() - 1);
            break;
        case CConfigKey::Kind::Integer: line += std::to_string(*entry.m_integer); break;
        case CConfigKey::Kind::Float: line += FormatFloat(*entry.m_float); break;
        }
        text += line + "\r\n";
    }
    return text;
}

// Tags of MP3 files written by the tests, for the variants that no tool at
// hand writes: ID3v2 tags of versions 2, 3 and 4 (with an extended header, a
// footer, unsynchronisation and padding), and the tags that end a file
// (ID3v1, APEv2, Lyrics3v2). Also the committed sound fixtures by name.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tags {

// A committed fixture of tests/data/sound (see make_fixtures.sh there).
inline std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(QR_TEST_DATA_DIR) + "/sound/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline void PutSyncsafe(std::string& out, std::uint32_t value) {
    for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<char>((value >> shift) & 0x7F));
}
inline void PutLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Unsynchronisation: a 0x00 after every 0xFF that is followed by 0xE0 or
// more, by 0x00, or by nothing.
inline std::string Unsynchronise(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (static_cast<std::uint8_t>(bytes[i]) != 0xFF) continue;
        std::uint8_t next = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
        if (next >= 0xE0 || next == 0) out.push_back('\0');
    }
    return out;
}

struct CFrame {
    std::string m_id;  // 3 characters for version 2, 4 otherwise
    std::string m_content;
};

struct CTagLayout {
    int m_version = 4;
    bool m_extendedHeader = false;  // versions 3 and 4
    bool m_footer = false;          // version 4
    bool m_unsynchronised = false;  // the whole tag (2, 3) or every frame (4)
    std::size_t m_padding = 0;
};

// An ID3v2 tag: header, extended header, frames, padding, footer.
inline std::string Id3v2(const std::vector<CFrame>& frames, const CTagLayout& layout) {
    const int version = layout.m_version;
    std::string body;
    if (layout.m_extendedHeader && version == 3) body += std::string("\0\0\0\x06\0\0\0\0\0\0", 10);
    if (layout.m_extendedHeader && version == 4) body += std::string("\0\0\0\x06\x01\0", 6);
    for (const CFrame& frame : frames) {
        bool unsynchronisedFrame = version == 4 && layout.m_unsynchronised;
        std::string content = unsynchronisedFrame ? Unsynchronise(frame.m_content) : frame.m_content;
        body += frame.m_id;
        auto size = static_cast<std::uint32_t>(content.size());
        if (version == 2) PutBigEndian(body, size, 3);
        if (version == 3) PutBigEndian(body, size, 4);
        if (version == 4) PutSyncsafe(body, size);
        if (version != 2) body += std::string("\0", 1) + (unsynchronisedFrame ? '\x02' : '\0');
        body += content;
    }
    body += std::string(layout.m_padding, '\0');
    if (layout.m_unsynchronised && version < 4) body = Unsynchronise(body);

    std::uint8_t flags = (layout.m_unsynchronised ? 0x80 : 0) | (layout.m_extendedHeader ? 0x40 : 0) |
                         (layout.m_footer ? 0x10 : 0);
    std::string header = "ID3";
    header.push_back(static_cast<char>(version));
    header.push_back('\0');
    header.push_back(static_cast<char>(flags));
    PutSyncsafe(header, static_cast<std::uint32_t>(body.size()));
    std::string footer = layout.m_footer ? "3DI" + header.substr(3) : "";
    return header + body + footer;
}

// A picture frame: text encoding, MIME type or format, picture type 3 (front
// cover), empty description, then the picture.
inline CFrame Picture(int version, const std::string& png) {
    if (version == 2) return {"PIC", std::string("\0PNG\x03\0", 6) + png};
    return {"APIC", std::string("\0image/png\0\x03\0", 13) + png};
}
inline CFrame Title(int version, const std::string& title) {
    return {version == 2 ? "TT2" : "TIT2", std::string("\0", 1) + title};
}

// An ID3v1 tag: "TAG", title, artist, album, year, comment, genre.
inline std::string Id3v1(const std::string& title) {
    std::string tag = "TAG" + title.substr(0, 30);
    tag.resize(127, '\0');
    tag.push_back('\x0C');
    return tag;
}

// An APEv2 tag with a header and one binary item.
inline std::string Ape(const std::string& key, const std::string& value) {
    std::string item;
    PutLittleEndian(item, static_cast<std::uint32_t>(value.size()));
    PutLittleEndian(item, 1u << 1);  // binary
    item += key + std::string("\0", 1) + value;
    auto block = [&](std::uint32_t flags) {
        std::string out = "APETAGEX";
        PutLittleEndian(out, 2000);
        PutLittleEndian(out, static_cast<std::uint32_t>(item.size() + 32));
        PutLittleEndian(out, 1);
        PutLittleEndian(out, flags);
        return out + std::string(8, '\0');
    };
    return block(0xA0000000u) + item + block(0x80000000u);
}

// A Lyrics3v2 block: "LYRICSBEGIN", fields, six digits of size, "LYRICS200".
inline std::string Lyrics3(const std::string& lyrics) {
    std::string block = "LYRICSBEGIN";
    std::string field = "LYR" + std::string(5 - std::to_string(lyrics.size()).size(), '0') + std::to_string(lyrics.size()) + lyrics;
    block += field;
    std::string size = std::to_string(block.size());
    return block + std::string(6 - size.size(), '0') + size + "LYRICS200";
}

}  // namespace tags

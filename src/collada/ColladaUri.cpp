/*
 * Turns an image URI into a file path in one pass. WithoutFileScheme strips a case-insensitive
 * "file:" and any "//authority". DecodeImageUri then copies the rest, replacing each well-formed
 * %XX escape with its byte.
 */
#include "collada/ColladaUri.h"

namespace collada {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lower-cases each text character by setting bit 0x20, so the prefix must be written in lower
// case: "FILE:" matches "file:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i]) return false;
    return true;
}

// "file:///a/b" -> "/a/b", "file://localhost/a" -> "/a", "file:///C:/a" -> "C:/a", "file:a" -> "a".
std::string_view WithoutFileScheme(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file:")) return uri;
    uri.remove_prefix(5);
    if (uri.substr(0, 2) != "//") return uri;
    uri.remove_prefix(2);
    size_t pathStart = uri.find('/');
    if (pathStart == std::string_view::npos) return std::string_view();
    std::string_view path = uri.substr(pathStart);
    // A drive letter after the authority: "/C:/art" is a Windows path.
    if (path.size() >= 3 && path[2] == ':') path.remove_prefix(1);
    return path;
}

}  // namespace

std::string DecodeImageUri(std::string_view uri) {
    std::string_view path = WithoutFileScheme(uri);
    std::string decoded;
    decoded.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // Both characters after '%' must be hex digits, so "%2" and "%zz" are copied as written,
        // while "skin%20tone" becomes "skin tone".
        if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2])));
            i += 2;
            continue;
        }
        decoded.push_back(path[i]);
    }
    return decoded;
}

}  // namespace collada

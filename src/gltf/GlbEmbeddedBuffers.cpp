#include "gltf/GlbEmbeddedBuffers.h"

#include <string_view>

namespace gltf {
namespace {

// The text of one scalar value (a number or a literal).
struct CToken {
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
};

// A forward walk over JSON text that understands only what the cut needs;
// every step says whether the text was as expected.
class CJsonWalk {
public:
    CJsonWalk(const char* text, size_t length) : m_at(text), m_end(text + length) {}

    bool Eat(char c) {
        PassSpace();
        if (m_at == m_end || *m_at != c) return false;
        ++m_at;
        return true;
    }

    // Calls member(key) for each member of an object; it must take the value.
    template <class TMember> bool Object(TMember member) {
        if (!Eat('{')) return false;
        if (Eat('}')) return true;
        do {
            std::string_view key;
            if (!Key(key) || !member(key)) return false;
        } while (Eat(','));
        return Eat('}');
    }

    // Calls element() for each element of an array; it must take the element.
    template <class TElement> bool Array(TElement element) {
        if (!Eat('[')) return false;
        if (Eat(']')) return true;
        do {
            if (!element()) return false;
        } while (Eat(','));
        return Eat(']');
    }

    // Passes over one value of any kind; a scalar's text goes into `scalar`.
    bool Skip(CToken* scalar = nullptr) {
        PassSpace();
        const char* start = m_at;
        int depth = 0;
        do {
            if (m_at == m_end) return false;
            const char c = *m_at++;
            if (c == '"') {
                if (!PassString()) return false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth < 0) return false;
            } else if (depth == 0) {
                while (m_at < m_end && !IsDelimiter(*m_at)) ++m_at;
                if (scalar != nullptr) *scalar = CToken{start, m_at};
            }
        } while (depth > 0);
        return true;
    }

private:
    void PassSpace() {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
    }

    static bool IsDelimiter(char c) { return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // After an opening quote: up to and past the closing one.
    bool PassString() {
        for (; m_at < m_end; ++m_at) {
            if (*m_at == '"') return ++m_at, true;
            if (*m_at != '\\') continue;
            if (m_end - m_at < 2) return false;
            ++m_at;  // an escape: the character after it is passed with it
        }
        return false;
    }

    // A member's key and its colon; a key with escapes is not taken (it may
    // spell a name the walk looks for).
    bool Key(std::string_view& key) {
        if (!Eat('"')) return false;
        const char* start = m_at;
        while (m_at < m_end && *m_at != '"') {
            if (*m_at == '\\') return false;
            ++m_at;
        }
        if (m_at == m_end) return false;
        key = std::string_view(start, static_cast<size_t>(m_at - start));
        ++m_at;
        return Eat(':');
    }

    const char* m_at;
    const char* m_end;
};

// One buffer object: its byteLength's text when it has no URI (else none).
bool WalkBuffer(CJsonWalk& walk, std::vector<CToken>& lengths) {
    CToken byteLength;
    int lengthKeys = 0;
    bool uri = false;
    const bool sound = walk.Object([&](std::string_view key) {
        uri |= key == "uri";
        if (key != "byteLength") return walk.Skip();
        ++lengthKeys;
        return walk.Skip(&byteLength);
    });
    lengths.push_back(uri ? CToken{} : byteLength);
    return sound && lengthKeys == 1;
}

// The value of plain decimal digits, or -1.
int64_t PlainNumber(const CToken& token) {
    const size_t digits = static_cast<size_t>(token.m_end - token.m_begin);
    if (token.m_begin == nullptr || digits == 0 || digits > 18) return -1;
    if (digits > 1 && token.m_begin[0] == '0') return -1;  // not a JSON number
    int64_t value = 0;
    for (const char* c = token.m_begin; c < token.m_end; ++c) {
        if (*c < '0' || *c > '9') return -1;
        value = value * 10 + (*c - '0');
    }
    return value;
}

}  // namespace

std::vector<int64_t> CutEmbeddedBufferLengths(char* json, size_t length, uint64_t binLength) {
    CJsonWalk walk(json, length);
    std::vector<CToken> lengths;
    bool buffersSeen = false, imagesSeen = false, imageInView = false;
    auto image = [&] {
        return walk.Object([&](std::string_view key) {
            imageInView |= key == "bufferView";
            return walk.Skip();
        });
    };
    const bool sound = walk.Object([&](std::string_view key) {
        if (key == "buffers") {
            if (buffersSeen) return false;
            buffersSeen = true;
            return walk.Array([&] { return WalkBuffer(walk, lengths); });
        }
        if (key == "images") {
            if (imagesSeen) return false;
            imagesSeen = true;
            return walk.Array(image);
        }
        return walk.Skip();
    });
    if (!sound || imageInView) return {};
    std::vector<int64_t> cut(lengths.size(), -1);
    bool any = false;
    for (size_t b = 0; b < lengths.size(); ++b) {
        const int64_t value = PlainNumber(lengths[b]);
        if (value < 1 || static_cast<uint64_t>(value) > binLength) continue;  // the library's to judge
        char* text = json + (lengths[b].m_begin - json);
        text[0] = '1';
        for (char* c = text + 1; c < json + (lengths[b].m_end - json); ++c) *c = ' ';
        cut[b] = value;
        any = true;
    }
    if (!any) cut.clear();
    return cut;
}

}  // namespace gltf

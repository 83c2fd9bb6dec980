#include "collada/ColladaDocument.h"

#include "assets/LineReader.h"
#include "core/NumberScan.h"
#include "core/Numbers.h"
#include "platform/encoding.h"
#include "platform/fs.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace collada {
namespace {

constexpr std::array<bool, 256> MakeWhiteSpace() {
    std::array<bool, 256> table{};
    for (char c : {' ', '\t', '\n', '\r', '\v', '\f'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> WHITE_SPACE = MakeWhiteSpace();

inline bool IsWhiteSpace(char c) { return WHITE_SPACE[static_cast<unsigned char>(c)]; }

inline const char* SkipWhiteSpace(const char* p, const char* end) {
    while (p < end && IsWhiteSpace(*p)) ++p;
    return p;
}

inline const char* TokenEnd(const char* p, const char* end) {
    while (p < end && !IsWhiteSpace(*p)) ++p;
    return p;
}

// Calls take(tokenStart, tokenEnd) for each token until `limit` tokens or the text's end.
template <class TTake> void ForEachToken(std::string_view text, int64_t limit, TTake take) {
    const char* end = text.data() + text.size();
    int64_t taken = 0;
    for (const char* p = SkipWhiteSpace(text.data(), end); p < end && taken < limit; p = SkipWhiteSpace(p, end)) {
        const char* tokenEnd = TokenEnd(p, end);
        take(p, tokenEnd);
        p = tokenEnd;
        ++taken;
    }
}

// Reserve for the numbers a text can hold at most (one per two bytes), never
// for a count the document merely states.
template <class T> void ReserveFor(std::vector<T>& out, std::string_view text, int64_t limit) {
    int64_t possible = std::min<int64_t>(limit, static_cast<int64_t>(text.size() / 2 + 1));
    out.reserve(out.size() + static_cast<size_t>(std::max<int64_t>(possible, 0)));
}

bool IsText(pugi::xml_node node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

int64_t FileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::rewind(file);
    return size;
}

}  // namespace

bool CColladaDocument::Load(std::u16string_view fileName) {
    m_document.reset();
    m_buffer.clear();
    platform::fs::CFile file = platform::fs::OpenForRead(fileName);
    if (!file) return false;
    int64_t size = FileSize(file.get());
    if (size < 0) return false;
    m_buffer.resize(static_cast<size_t>(size));
    if (size > 0 && std::fread(m_buffer.data(), 1, m_buffer.size(), file.get()) != m_buffer.size()) return false;
    m_budget = assets::READ_BUDGET_FLOOR + size * assets::READ_BUDGET_PER_FILE_BYTE;
    // In place: the element texts stay views into the buffer.
    pugi::xml_parse_result result = m_document.load_buffer_inplace(m_buffer.data(), m_buffer.size());
    if (!result || !m_document.document_element()) {
        m_document.reset();
        return false;
    }
    return true;
}

void CColladaDocument::Charge(int64_t bytes) {
    if (bytes > m_budget) throw CColladaStop("the document needs more memory than its size allows");
    m_budget -= std::max<int64_t>(bytes, 0);
}

std::string_view ElementText(pugi::xml_node element, std::string& scratch) {
    pugi::xml_node first = element.first_child();
    if (first && IsText(first) && !first.next_sibling()) return first.value();
    // Everything else: walk the subtree (iteratively; it may be deep).
    scratch.clear();
    pugi::xml_node node = first;
    while (node) {
        if (IsText(node)) scratch.append(node.value());
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != element && !node.next_sibling()) node = node.parent();
        if (!node || node == element) break;
        node = node.next_sibling();
    }
    return scratch;
}

std::string_view TrimmedText(pugi::xml_node element, std::string& scratch) {
    std::string_view text = ElementText(element, scratch);
    const char* end = text.data() + text.size();
    const char* start = SkipWhiteSpace(text.data(), end);
    while (end > start && IsWhiteSpace(end[-1])) --end;
    return std::string_view(start, static_cast<size_t>(end - start));
}

bool FindAttribute(pugi::xml_node element, const char* name, std::string_view& value) {
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) return false;
    value = attribute.value();
    return true;
}

std::string_view ReferencedId(std::string_view reference) {
    return reference.size() > 1 ? reference.substr(1) : std::string_view();
}

pugi::xml_node FirstWithAttribute(const pugi::xpath_node_set& candidates, const char* name, std::string_view value) {
    for (const pugi::xpath_node& candidate : candidates) {
        std::string_view text;
        if (FindAttribute(candidate.node(), name, text) && text == value) return candidate.node();
    }
    return pugi::xml_node();
}

pugi::xml_node Require(pugi::xml_node element, const char* what) {
    if (!element) throw CColladaStop(std::string("missing required element ") + what);
    return element;
}

pugi::xml_node RequireSingle(pugi::xml_node context, const CPath& path) {
    pugi::xml_node element = path.SelectSingle(context);
    if (!element)
        throw CColladaStop(std::string("missing required element ") + path.Text() + " in " + context.name());
    return element;
}

std::string_view RequireAttribute(pugi::xml_node element, const char* name) {
    std::string_view value;
    if (!FindAttribute(element, name, value))
        throw CColladaStop(std::string("missing required attribute ") + name + " of " + element.name());
    return value;
}

int32_t RequireIntAttribute(pugi::xml_node element, const char* name) {
    return ParseIntText(RequireAttribute(element, name));
}

int32_t ParseIntText(std::string_view text) { return numbers::ParseInt(text); }

void ParseFloatList(std::string_view text, int64_t limit, std::vector<float>& out) {
    ReserveFor(out, text, limit);
    ForEachToken(text, limit, [&](const char* p, const char* end) { out.push_back(numbers::ReadFloatToken(p, end)); });
}

void ParseIntList(std::string_view text, int64_t limit, std::vector<int32_t>& out) {
    ReserveFor(out, text, limit);
    ForEachToken(text, limit, [&](const char* p, const char* end) { out.push_back(numbers::ReadIntToken(p, end)); });
}

int ParseFloatsInto(std::string_view text, float* values, int count) {
    int read = 0;
    ForEachToken(text, count, [&](const char* p, const char* end) { values[read++] = numbers::ReadFloatToken(p, end); });
    return read;
}

void SplitNames(std::string_view text, int64_t limit, std::vector<std::string_view>& out) {
    ForEachToken(text, limit, [&](const char* p, const char* end) {
        out.emplace_back(p, static_cast<size_t>(end - p));
    });
}

void AssignUtf8(CText& text, std::string_view utf8) {
    // Four bytes of UTF-8 make at least one UTF-16 unit: enough to fill the text.
    constexpr size_t MAX_BYTES = 4 * TEXT_CAPACITY;
    text.Assign(platform::encoding::Utf8ToUtf16(utf8.substr(0, std::min(utf8.size(), MAX_BYTES))));
}

}  // namespace collada

/*
 * Reads a COLLADA file into a buffer the document owns and parses it in place with pugixml, so
 * element and attribute texts stay views into that buffer for the document's life. Load also sets
 * the memory budget from the file size and starts the list read-ahead, which ReadFloatList and
 * ReadIntList consult before parsing text themselves. CPath splits plain child-name paths into
 * steps that Walk follows directly; any other path goes through its compiled XPath query. The
 * remaining helpers read texts and attributes, and the Require* ones throw CColladaStop when data
 * is absent.
 */
#include "collada/ColladaDocument.h"

#include "assets/LineReader.h"
#include "core/Numbers.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace collada {
namespace {

bool IsText(pugi::xml_node node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

// Returns -1 when the seek fails, and passes on ftell's -1 on failure, so Load's negative-size
// check covers both; rewind puts the position back at byte 0 for the read.
int64_t FileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::rewind(file);
    return size;
}

}  // namespace

bool CColladaDocument::Load(std::u16string_view fileName) {
    // Released in this order because the read-ahead reads the document, and the document's texts
    // live in the buffer.
    m_readAhead.reset();
    m_document.reset();
    m_buffer.reset();
    platform::fs::CFile file = platform::fs::OpenForRead(fileName);
    if (!file) return false;
    int64_t size = FileSize(file.get());
    if (size < 0) return false;
    // Not zeroed first: the read fills every byte, or the load fails.
    m_buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
    // An empty file skips the read; it then parses to no root element and fails the check below.
    if (size > 0 && std::fread(m_buffer.get(), 1, static_cast<size_t>(size), file.get()) != static_cast<size_t>(size)) return false;
    // The budget grows linearly with the file: a file twice as large gets twice the per-byte part
    // on top of the same floor.
    m_budget = assets::READ_BUDGET_FLOOR + size * assets::READ_BUDGET_PER_FILE_BYTE;
    // In place: the element texts stay views into the buffer.
    pugi::xml_parse_result result = m_document.load_buffer_inplace(m_buffer.get(), static_cast<size_t>(size));
    if (!result || !m_document.document_element()) {
        m_document.reset();
        return false;
    }
    m_readAhead = std::make_unique<CListReadAhead>();
    m_readAhead->Start(m_document);
    m_budget -= m_readAhead->MostBytes();  // at most two bytes per byte of the document's lists
    return true;
}

// When the read-ahead has this element's list it fills `out`; otherwise the text is parsed now.
// `scratch` is used only when the element's text spans several nodes.
void CColladaDocument::ReadFloatList(pugi::xml_node element, int64_t limit, std::vector<float>& out) {
    if (m_readAhead && m_readAhead->TakeFloats(element, limit, out)) return;
    std::string scratch;
    ParseFloatList(ElementText(element, scratch), limit, out);
}

void CColladaDocument::ReadIntList(pugi::xml_node element, int64_t limit, std::vector<int32_t>& out) {
    if (m_readAhead && m_readAhead->TakeInts(element, limit, out)) return;
    std::string scratch;
    ParseIntList(ElementText(element, scratch), limit, out);
}

// The check comes before the subtraction, so a charge that would overdraw throws and leaves the
// budget unchanged; a negative amount passes and costs nothing.
void CColladaDocument::Charge(int64_t bytes) {
    if (bytes > m_budget) throw CColladaStop("the document needs more memory than its size allows");
    m_budget -= std::max<int64_t>(bytes, 0);
}

void CColladaDocument::Notice(const std::string& text) {
    // At most 32 texts are kept; later ones and repeats are dropped without a report.
    constexpr size_t MAX_NOTICES = 32;
    if (m_notices.size() < MAX_NOTICES && std::find(m_notices.begin(), m_notices.end(), text) == m_notices.end())
        m_notices.push_back(text);
}

// A path is plain only without a leading or trailing slash, without "//", and without XPath
// punctuation or spaces. "vertex_weights/vcount" becomes the steps vertex_weights and vcount,
// while "joints/input[@semantic='JOINT']" contains '[' and leaves m_steps empty.
CPath::CPath(const char* path) : m_query(path), m_text(path) {
    std::string_view text(path);
    const bool plain = !text.empty() && text.front() != '/' && text.back() != '/' &&
                       text.find("//") == std::string_view::npos && text.find_first_of("[]@*:.()|=' ") == std::string_view::npos;
    if (!plain) return;  // XPath decides
    // For "a/b": the slash at 1 gives "a" and start 2; find returns npos, clamped to 3, giving "b"
    // and start 4, which ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t slash = std::min(text.find('/', start), text.size());
        m_steps.emplace_back(text.substr(start, slash - start));
        start = slash + 1;
    }
}

// Depth-first in document order: without `all`, a child that matches the name but leads to no full
// match is passed over and the search goes on with its later siblings. With `all`, it always
// returns an empty node.
pugi::xml_node CPath::Walk(pugi::xml_node node, size_t step, std::vector<pugi::xpath_node>* all) const {
    const char* name = m_steps[step].c_str();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), name) != 0) continue;
        if (step + 1 < m_steps.size()) {
            if (pugi::xml_node found = Walk(child, step + 1, all); found && all == nullptr) return found;
        } else if (all != nullptr) {
            all->emplace_back(child);
        } else {
            return child;
        }
    }
    return pugi::xml_node();
}

pugi::xpath_node_set CPath::SelectNodes(pugi::xml_node context) const {
    if (m_steps.empty()) return m_query.evaluate_node_set(context);
    std::vector<pugi::xpath_node> found;
    Walk(context, 0, &found);
    // Walk appends in document order, so the set can be marked sorted.
    return pugi::xpath_node_set(found.data(), found.data() + found.size(), pugi::xpath_node_set::type_sorted);
}

pugi::xml_node CPath::SelectSingle(pugi::xml_node context) const {
    return m_steps.empty() ? m_query.evaluate_node(context).node() : Walk(context, 0, nullptr);
}

// Other cases are walked iteratively in preorder; the climb stops at `element`, so its own
// siblings are never read. An element with no children gives an empty text.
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

// The result is a view into whatever ElementText returned, document or `scratch`; text made only
// of white space gives an empty view.
std::string_view TrimmedText(pugi::xml_node element, std::string& scratch) {
    std::string_view text = ElementText(element, scratch);
    const char* end = text.data() + text.size();
    const char* start = text.data();
    while (start < end && IsListWhiteSpace(*start)) ++start;
    while (end > start && IsListWhiteSpace(end[-1])) --end;
    return std::string_view(start, static_cast<size_t>(end - start));
}

bool FindAttribute(pugi::xml_node element, const char* name, std::string_view& value) {
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) return false;
    value = attribute.value();
    return true;
}

// The first character is dropped without checking that it is '#': "#skin" gives "skin", and "#" or
// "" give an empty id.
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

// A missing attribute stops the import, but malformed digits do not; they yield whatever
// ParseIntText reads.
int32_t RequireIntAttribute(pugi::xml_node element, const char* name) {
    return ParseIntText(RequireAttribute(element, name));
}

int32_t ParseIntText(std::string_view text) { return numbers::ParseInt(text); }

void AssignUtf8(CText& text, std::string_view utf8) {
    // Four bytes of UTF-8 make at least one UTF-16 unit: enough to fill the text.
    constexpr size_t MAX_BYTES = 4 * TEXT_CAPACITY;
    text.Assign(platform::encoding::Utf8ToUtf16(utf8.substr(0, std::min(utf8.size(), MAX_BYTES))));
}

}  // namespace collada

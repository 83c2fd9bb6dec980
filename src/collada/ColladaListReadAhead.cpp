#include "collada/ColladaListReadAhead.h"

#include "collada/ColladaNumberLists.h"
#include "core/TwoCores.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace collada {
namespace {

enum PieceState : int { PENDING, CLAIMED, READ, FAILED };

// Shorter lists are read where they are used: handing them over would cost
// more than it saves.
constexpr size_t LONG_LIST_BYTES = 64 * 1024;
// About this much text per piece: the hand-over stays cheap, and both threads
// can share one large list.
constexpr size_t PIECE_BYTES = 256 * 1024;

// Where the long lists are; the steps read the lists of these libraries.
const char* const LIBRARIES[] = {"library_geometries", "library_controllers", "library_animations"};

// The element's one text node, or an empty node when it has none or more.
pugi::xml_node SoleText(pugi::xml_node element) {
    pugi::xml_node first = element.first_child();
    const bool text = first && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata);
    return text && !first.next_sibling() ? first : pugi::xml_node();
}

bool Named(pugi::xml_node element, const char* name) { return std::strcmp(element.name(), name) == 0; }

}  // namespace

CListReadAhead::~CListReadAhead() = default;

void CListReadAhead::Start(const pugi::xml_document& document) {
    if (!HasSecondCore()) return;
    for (const char* library : LIBRARIES)
        for (pugi::xml_node element = document.document_element().child(library); element;
             element = element.next_sibling(library)) {
            // Every element below the library, in document order (iteratively: it may be deep).
            for (pugi::xml_node node = element.first_child(); node && node != element;) {
                if (node.type() == pugi::node_element) {
                    if (Named(node, "float_array")) AddList(node, CKind::Floats);
                    else if (Named(node, "p") || Named(node, "v") || Named(node, "vcount")) AddList(node, CKind::Ints);
                }
                if (node.first_child()) {
                    node = node.first_child();
                    continue;
                }
                while (node != element && !node.next_sibling()) node = node.parent();
                if (node != element) node = node.next_sibling();
            }
        }
    if (m_pieces.empty()) return;
    try {
        m_worker = std::jthread([this](std::stop_token stop) { Work(stop); });
    } catch (const std::system_error&) {
        // No thread to be had: the steps read every piece themselves.
    }
}

void CListReadAhead::AddList(pugi::xml_node element, CKind kind) {
    pugi::xml_node text = SoleText(element);
    if (!text) return;
    const char* data = text.value();
    const size_t size = std::strlen(data);
    if (size < LONG_LIST_BYTES || m_listOfText.contains(data)) return;
    CList& list = m_lists.emplace_back();
    list.m_firstPiece = m_pieces.size();
    list.m_kind = kind;
    // Pieces end at white space, so that no number is cut in two.
    for (size_t start = 0; start < size;) {
        size_t end = std::min(start + PIECE_BYTES, size);
        while (end < size && !IsListWhiteSpace(data[end])) ++end;
        m_pieces.emplace_back(std::string_view(data + start, end - start), kind);
        // A number and its separator take two bytes at least (as the list readers reserve).
        m_mostBytes += static_cast<int64_t>((end - start) / 2 + 1) * int64_t{sizeof(float)};
        start = end;
    }
    list.m_pieceCount = m_pieces.size() - list.m_firstPiece;
    m_listOfText.emplace(data, m_lists.size() - 1);
}

bool CListReadAhead::Claim(CPiece& piece) {
    int pending = PENDING;
    return piece.m_state.compare_exchange_strong(pending, CLAIMED);
}

void CListReadAhead::Read(CPiece& piece) {
    try {
        if (piece.m_kind == CKind::Floats) ParseFloatList(piece.m_text, INT64_MAX, piece.m_floats);
        else ParseIntList(piece.m_text, INT64_MAX, piece.m_ints);
        piece.m_state = READ;
    } catch (...) {  // out of memory: the step reads the list itself
        piece.m_floats = {};
        piece.m_ints = {};
        piece.m_state = FAILED;
    }
    piece.m_state.notify_all();
}

void CListReadAhead::Work(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const size_t next = m_nextPiece.fetch_add(1);
        if (next >= m_pieces.size()) return;
        if (Claim(m_pieces[next])) Read(m_pieces[next]);
    }
}

template <class T> bool CListReadAhead::Take(pugi::xml_node element, CKind kind, int64_t limit, std::vector<T>& out) {
    pugi::xml_node text = SoleText(element);
    if (!text || m_lists.empty()) return false;
    auto found = m_listOfText.find(text.value());
    if (found == m_listOfText.end()) return false;
    CList& list = m_lists[found->second];
    if (list.m_taken || list.m_kind != kind) return false;
    list.m_taken = true;
    auto pieces = m_pieces.begin() + static_cast<ptrdiff_t>(list.m_firstPiece);
    // The pieces the worker has not begun are read here, beside it; then the
    // ones it is reading are waited for.
    for (size_t i = 0; i < list.m_pieceCount; ++i)
        if (Claim(pieces[i])) Read(pieces[i]);
    bool failed = false;
    size_t total = 0;
    for (size_t i = 0; i < list.m_pieceCount; ++i) {
        pieces[i].m_state.wait(CLAIMED);
        failed = failed || pieces[i].m_state.load() == FAILED;
        total += kind == CKind::Floats ? pieces[i].m_floats.size() : pieces[i].m_ints.size();
    }
    uint64_t room = failed ? 0 : static_cast<uint64_t>(std::max<int64_t>(limit, 0));
    if (!failed) out.reserve(out.size() + static_cast<size_t>(std::min<uint64_t>(total, room)));
    for (size_t i = 0; i < list.m_pieceCount; ++i) {
        std::vector<T> numbers;
        if constexpr (std::is_same_v<T, float>) numbers.swap(pieces[i].m_floats);
        else numbers.swap(pieces[i].m_ints);
        const size_t kept = static_cast<size_t>(std::min<uint64_t>(numbers.size(), room));
        out.insert(out.end(), numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(kept));
        room -= kept;
    }
    return !failed;
}

bool CListReadAhead::TakeFloats(pugi::xml_node element, int64_t limit, std::vector<float>& out) {
    return Take(element, CKind::Floats, limit, out);
}

bool CListReadAhead::TakeInts(pugi::xml_node element, int64_t limit, std::vector<int32_t>& out) {
    return Take(element, CKind::Ints, limit, out);
}

}  // namespace collada

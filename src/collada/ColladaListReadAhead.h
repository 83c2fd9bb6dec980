// Reading a document's long number lists ahead, on a second core.
//
// In a large mesh the number lists (positions, normals, texture coordinates,
// index lists, skin weights, animation keys) are most of an import's time,
// and the steps that use them also do work of their own (matching corners to
// vertices, sorting influences). So, once the document is parsed, the long
// lists of its geometries, controllers and animations are cut into pieces at
// white space, and a worker thread reads the pieces in document order while
// the steps run. A step that asks for such a list reads the pieces the worker
// has not begun itself, waits for the others and gets their numbers joined:
// each piece is read once, by whichever thread comes first, and the numbers
// are exactly those a reading of the whole text gives.
//
// A list the read-ahead does not hold (short, split into several text nodes,
// or asked for a second time) is read by the step on its own thread. On a
// machine with one core nothing is read ahead.
//
// The numbers read ahead take at most four bytes per two bytes of text
// (MostBytes); the document sets that much of its budget aside for them.
#pragma once

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace collada {

class CListReadAhead {
public:
    CListReadAhead() = default;
    CListReadAhead(const CListReadAhead&) = delete;
    CListReadAhead& operator=(const CListReadAhead&) = delete;
    // Stops the worker after its piece and waits for it.
    ~CListReadAhead();

    // Finds the long lists of `document` and starts reading them; the
    // document must outlive this object.
    void Start(const pugi::xml_document& document);

    // The most memory the pieces' numbers can take.
    int64_t MostBytes() const { return m_mostBytes; }

    // The numbers of `element`'s list, at most `limit` of them, appended to
    // `out`; false when the element is not a list held here (the caller reads
    // its text then).
    bool TakeFloats(pugi::xml_node element, int64_t limit, std::vector<float>& out);
    bool TakeInts(pugi::xml_node element, int64_t limit, std::vector<int32_t>& out);

private:
    enum class CKind { Floats, Ints };
    struct CPiece {
        CPiece(std::string_view text, CKind kind) : m_text(text), m_kind(kind) {}
        std::string_view m_text;
        CKind m_kind;
        std::atomic<int> m_state{0};  // PieceState
        std::vector<float> m_floats;
        std::vector<int32_t> m_ints;
    };
    struct CList {
        size_t m_firstPiece = 0;
        size_t m_pieceCount = 0;
    int64_t m_mostBytes = 0;
        CKind m_kind = CKind::Floats;
        bool m_taken = false;
    };

    void AddList(pugi::xml_node element, CKind kind);
    bool Claim(CPiece& piece);
    void Read(CPiece& piece);
    void Work(std::stop_token stop);
    template <class T> bool Take(pugi::xml_node element, CKind kind, int64_t limit, std::vector<T>& out);

    std::deque<CPiece> m_pieces;  // a deque: pieces never move (they hold atomics)
    int64_t m_mostBytes = 0;
    std::vector<CList> m_lists;
    std::unordered_map<const char*, size_t> m_listOfText;  // by the list's text
    std::atomic<size_t> m_nextPiece{0};
    std::jthread m_worker;  // last: it stops and is joined before the pieces go
};

}  // namespace collada

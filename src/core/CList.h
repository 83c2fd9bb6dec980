// CList: a doubly linked list of untyped object pointers with a cached cursor.
//
// Positions are 1-based: position 1 is the head, position m_count the tail.
// Every node may carry an integer key (0 unless pushed with PushBackKeyed).
// The list never owns its items: whoever fills it frees the items before Clear.
//
// Traversals reach each position from the cursor without moving it (At), so a
// loop "for p = 1..m_count: At(p)" re-reads m_count and visits items appended
// while it runs. Lists here stay small (a dozen scene objects), which makes the
// walk from the cursor acceptable.
//
// No lock of its own: callers that share a list across threads hold their lock.
#pragma once

#include <cstdint>

struct CListNode {
    CListNode* m_next;
    CListNode* m_prev;
    void* m_item;
    int32_t m_key;
};

class CList {
public:
    CListNode* m_head = nullptr;
    CListNode* m_tail = nullptr;
    CListNode* m_cursor = nullptr;
    int32_t m_cursorIndex = 0;
    int32_t m_count = 0;

    CList() = default;
    ~CList();
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    CListNode* PushBack(void* item);
    CListNode* PushBackKeyed(void* item, int32_t key);
    bool MoveCursor(int32_t position);
    CListNode* FindByKey(int32_t key) const;
    // Unlinks the cursor node and returns the new cursor (or null when empty).
    CListNode* RemoveCurrent();
    void Clear();

    // The node at a 1-based position, or null; the cursor does not move.
    CListNode* NodeAt(int32_t position) const;
    // The item at a 1-based position, or null.
    void* At(int32_t position) const;
    template <class T> T* ItemAt(int32_t position) const { return static_cast<T*>(At(position)); }
};

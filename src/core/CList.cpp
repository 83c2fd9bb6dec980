/*
 * Keeps a doubly linked list with a cursor that caches one node and its 1-based position in
 * m_cursorIndex. PushBackKeyed links nodes at the tail, and MoveCursor and NodeAt walk from the
 * cached position. RemoveCurrent unlinks the cursor node and keeps the index equal to the cursor's
 * position.
 */
#include "core/CList.h"

CList::~CList() { Clear(); }

CListNode* CList::PushBack(void* item) { return PushBackKeyed(item, 0); }

CListNode* CList::PushBackKeyed(void* item, int32_t key) {
    // Value-initialised, so m_next and m_prev start null.
    CListNode* node = new CListNode{};
    node->m_item = item;
    node->m_key = key;
    // On an empty list the node becomes head, tail and cursor at position 1; otherwise it is
    // linked after m_tail and the cursor stays put.
    if (m_cursor == nullptr && m_count <= 0) {
        m_head = m_cursor = node;
        m_cursorIndex = 1;
        m_count = 1;
    } else {
        node->m_next = nullptr;
        node->m_prev = m_tail;
        m_tail->m_next = node;
        m_count += 1;
    }
    m_tail = node;
    return node;
}

bool CList::MoveCursor(int32_t position) {
    if (position <= 0 || position > m_count) return false;
    // Restarts from the head when there is no cursor or position 1 is asked for; otherwise it
    // walks from the cache, so cursor 5 to position 3 takes two steps back.
    if (m_cursor == nullptr || position == 1) {
        m_cursor = m_head;
        m_cursorIndex = 1;
    }
    while (m_cursorIndex < position) {
        m_cursor = m_cursor->m_next;
        ++m_cursorIndex;
    }
    while (m_cursorIndex > position) {
        m_cursor = m_cursor->m_prev;
        --m_cursorIndex;
    }
    return true;
}

CListNode* CList::NodeAt(int32_t position) const {
    if (position < 1 || position > m_count || m_cursor == nullptr) return nullptr;
    CListNode* node = m_cursor;
    for (int32_t i = m_cursorIndex; i > position; --i) node = node->m_prev;
    for (int32_t i = m_cursorIndex; i < position; ++i) node = node->m_next;
    return node;
}

void* CList::At(int32_t position) const {
    CListNode* node = NodeAt(position);
    return node ? node->m_item : nullptr;
}

CListNode* CList::FindByKey(int32_t key) const {
    // Each NodeAt call walks from the cursor, so every probe costs up to m_count steps.
    for (int32_t p = 1; p <= m_count; ++p) {
        CListNode* node = NodeAt(p);
        if (node && node->m_key == key) return node;
    }
    return nullptr;
}

// The program only ever removes the head (through Clear). Any other cursor
// node is unlinked from its neighbours too, and the cursor moves to the node
// that followed it (or the one before it at the tail), keeping positions valid.
CListNode* CList::RemoveCurrent() {
    if (m_count <= 0 || m_head == nullptr) return nullptr;
    CListNode* victim = m_cursor ? m_cursor : m_head;
    if (victim == m_head) {
        m_head = victim->m_next;
        m_cursor = m_head;
        if (m_head) m_head->m_prev = nullptr;
        else m_tail = nullptr;
        m_cursorIndex = 1;
    } else {
        victim->m_prev->m_next = victim->m_next;
        // A removed middle node's follower takes its position, so m_cursorIndex is unchanged;
        // removing the tail moves the cursor back one.
        if (victim->m_next) {
            victim->m_next->m_prev = victim->m_prev;
            m_cursor = victim->m_next;
        } else {
            m_tail = victim->m_prev;
            m_cursor = victim->m_prev;
            m_cursorIndex -= 1;
        }
    }
    delete victim;
    m_count -= 1;
    return m_count > 0 ? m_cursor : nullptr;
}

void CList::Clear() {
    // With the cursor on the head, every RemoveCurrent removes the head, so the loop empties the
    // list front to back without freeing items.
    m_cursor = m_head;
    m_cursorIndex = 1;
    if (m_head != nullptr) {
        while (RemoveCurrent() != nullptr) {
        }
    }
    m_head = m_tail = m_cursor = nullptr;
    m_cursorIndex = 0;
    m_count = 0;
}

// CArray: a growable array of fixed-size records, stored by value (byte copies).
//
// The record size is chosen at creation; an array of object pointers uses a
// record size of 8 and owns nothing. Records are 0-based. The array starts with
// room for 100 records and grows by 100 records at a time, always before its
// last slot would be filled, so m_count < m_capacity holds and At(m_count) is
// the first free slot. Arrays never shrink and have no remove operation.
//
// AppendRange adds many records with at most one growth; bulk readers use it so
// that a large vertex list is not copied once per hundred records. AppendSpace
// does the same for records the caller writes in place (a converter writing
// straight into the array instead of through a copy). A growth zero-fills
// only the slots that no append is about to overwrite.
//
// No lock of its own.
#pragma once

#include <cstdint>
#include <cstring>

class CArray {
public:
    uint8_t* m_data = nullptr;
    uint8_t* m_scratch = nullptr;
    int64_t m_capacity = 0;
    int64_t m_count = 0;
    int64_t m_recordSize = 0;

    static CArray* Create(int64_t recordSize);
    // Frees the records, the scratch record and the header itself.
    void Destroy();

    // Appends one record copied from src; with src null the slot keeps the
    // bytes it held (zero right after a growth). Always true.
    bool Append(const void* src);
    // Appends count records copied from src (count >= 0), growing at most once.
    bool AppendRange(const void* src, int64_t count);
    // Counts `count` more records (count >= 0), growing at most once, and
    // gives the first of them; the caller must write all of them, as their
    // bytes are undefined. Null when count is 0.
    uint8_t* AppendSpace(int64_t count);
    // Makes room for count more records (count >= 0) with at most one growth,
    // so that appending them one at a time does not grow step by step.
    void Reserve(int64_t count);

    // The record at i, or null when the array is empty, i < 0 or i > m_count.
    // i == m_count is accepted and gives the first free slot.
    uint8_t* At(int64_t i) const;
    // The record at i only when 0 <= i < m_count: for indices that come from files.
    uint8_t* Get(int64_t i) const { return (i >= 0 && i < m_count) ? m_data + i * m_recordSize : nullptr; }

    // Typed views for the common cases.
    template <class T> T* GetAs(int64_t i) const { return reinterpret_cast<T*>(Get(i)); }
    template <class T> bool AppendValue(const T& value) { return Append(&value); }
    // For arrays of object pointers (record size 8): the pointer at i, or null.
    template <class T> T* PointerAt(int64_t i) const {
        uint8_t* record = Get(i);
        if (record == nullptr) return nullptr;
        T* pointer;
        std::memcpy(&pointer, record, sizeof pointer);
        return pointer;
    }
    template <class T> bool AppendPointer(T* pointer) { return Append(&pointer); }

private:
    explicit CArray(int64_t recordSize);
    ~CArray();
    // Moves the records into a block of `capacity` records. The `overwritten`
    // slots from m_count on are left unwritten (the caller fills them next);
    // every other slot keeps its bytes, and the new slots are zero.
    void GrowTo(int64_t capacity, int64_t overwritten = 0);
    // Grows for `count` more records, as Reserve, leaving `overwritten` of them unwritten.
    void MakeRoom(int64_t count, int64_t overwritten);
};

// The one teardown of an owning array: deletes every object an array of
// pointers lists, then the array. Null-safe, so half-built records can be torn down.
template <class T> void DestroyOwningArray(CArray* array) {
    if (array == nullptr) return;
    for (int64_t i = 0; i < array->m_count; ++i) delete array->PointerAt<T>(i);
    array->Destroy();
}

// Frees an array of plain records; null-safe.
inline void DestroyArray(CArray* array) {
    if (array != nullptr) array->Destroy();
}

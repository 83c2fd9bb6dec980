// Records that a file creates: charged to the read's memory budget (see
// CLineReader) and added to their collection only when their block is whole.
//
// The charge of an allocation is the heap memory it really takes (HeapBytes of
// LineReader.h: the bytes asked for, the allocator's header and its rounding). A fresh
// record costs its own block plus every CArray its constructor creates;
// everything appended later goes through AppendCharged, which charges an
// array's growth before it happens (the old and the new storage both live
// while the records are copied) and gives the old storage back afterwards.
//
// Every record type a reader creates has its own Footprint overload below;
// there is deliberately no catch-all, so a new record type does not compile
// until its footprint is written (a catch-all once charged every nested
// array as the 8 bytes of its pointer).
#pragma once

#include "core/CArray.h"
#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "assets/KeyLines.h"
#include "assets/LineReader.h"

#include <memory>

namespace assets {

// An array's header, records and scratch record; 0 for an absent array.
int64_t Footprint(const CArray* array);
int64_t Footprint(const CMaterial& record);
int64_t Footprint(const CTexture& record);
int64_t Footprint(const CFloatArray& record);
int64_t Footprint(const CPolygonData& record);
int64_t Footprint(const CGeometry& record);
int64_t Footprint(const CBone& record);
int64_t Footprint(const CAnimationTrack& record);
int64_t Footprint(const CAnimation& record);
int64_t Footprint(const CColliderPolygon& record);
int64_t Footprint(const CCollider& record);

// A new zero-filled record with its defaults, or null (and the input reads as
// ended) when the budget cannot pay for it. The record is made before it is
// charged, so the budget can be passed by at most one record's size; the
// read's reserve (READ_FIXED_RESERVE) covers that.
template <class T> std::unique_ptr<T> NewRecord(CLineReader& lines) {
    auto record = std::make_unique<T>();
    if (!lines.Charge(Footprint(*record))) return nullptr;
    return record;
}

// Appends `count` records copied from `records` (left zero when null) to
// `array`, charging its growth first. False, with nothing appended, when the
// budget refuses.
bool AppendCharged(CLineReader& lines, CArray* array, const void* records, int64_t count = 1);
template <class T> bool AppendPointerCharged(CLineReader& lines, CArray* array, T* pointer) {
    return AppendCharged(lines, array, &pointer);
}

// Reads a block into a new record, calling onKey(record, keyLine) for each of
// its lines, and appends the record to `collection` (an array of pointers) at
// the block's end key. A block cut off by the end of the input adds nothing.
template <class T, class TOnKey>
void ReadRecordBlock(CLineReader& lines, const CSeparators& separators, std::string_view endKey, CArray* collection,
                     TOnKey&& onKey) {
    std::unique_ptr<T> record = NewRecord<T>(lines);
    if (!record) return;
    if (!ReadBlock(lines, separators, endKey, [&](const CKeyLine& keyLine) { onKey(*record, keyLine); })) return;
    if (AppendPointerCharged(lines, collection, record.get())) record.release();
}

}  // namespace assets

// Records that a file creates: charged to the read's memory budget (see
// CLineReader) and added to their collection only when their block is whole.
// A fresh record costs its own size plus the initial capacity of every CArray
// it creates; values appended later are charged where they are appended.
#pragma once

#include "core/CArray.h"
#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "assets/KeyLines.h"
#include "assets/LineReader.h"

#include <memory>

namespace assets {

int64_t Footprint(const CArray* array);
int64_t Footprint(const CFloatArray& record);
int64_t Footprint(const CPolygonData& record);
int64_t Footprint(const CGeometry& record);
int64_t Footprint(const CBone& record);
int64_t Footprint(const CAnimationTrack& record);
int64_t Footprint(const CColliderPolygon& record);
int64_t Footprint(const CCollider& record);
template <class T> int64_t Footprint(const T&) { return sizeof(T); }

// A new zero-filled record with its defaults, or null (and the input reads as
// ended) when the budget cannot pay for it.
template <class T> std::unique_ptr<T> NewRecord(CLineReader& lines) {
    auto record = std::make_unique<T>();
    if (!lines.Charge(Footprint(*record))) return nullptr;
    return record;
}

// Reads a block into a new record, calling onKey(record, keyLine) for each of
// its lines, and appends the record to `collection` (an array of pointers) at
// the block's end key. A block cut off by the end of the input adds nothing.
template <class T, class TOnKey>
void ReadRecordBlock(CLineReader& lines, const CSeparators& separators, std::string_view endKey, CArray* collection,
                     TOnKey&& onKey) {
    std::unique_ptr<T> record = NewRecord<T>(lines);
    if (!record) return;
    if (ReadBlock(lines, separators, endKey, [&](const CKeyLine& keyLine) { onKey(*record, keyLine); }))
        collection->AppendPointer(record.release());
}

}  // namespace assets

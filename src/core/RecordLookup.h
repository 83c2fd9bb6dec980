// Look-up of a record by one of its texts in an array of record pointers.
//
// Linear, exact and case-sensitive, first match wins. An empty text names no
// record: names and ids come from files, and an absent one must not bind to
// whichever record happens to have no name either. Every look-up by name or id
// (bones, materials, textures, float arrays, palette bones) goes through here
// so that the rule is the same everywhere.
//
// Pure functions; any thread.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"

#include <cstdint>
#include <string_view>

// The index of the first record of `records` whose `field` equals `text`, or -1.
template <class T> int64_t FindRecordIndexByText(const CArray* records, CText T::*field, std::u16string_view text) {
    if (records == nullptr || text.empty()) return -1;
    for (int64_t i = 0; i < records->m_count; ++i) {
        const T* record = records->PointerAt<T>(i);
        if (record != nullptr && (record->*field).Equals(text)) return i;
    }
    return -1;
}

// The first record of `records` whose `field` equals `text`, or null.
template <class T> T* FindRecordByText(const CArray* records, CText T::*field, std::u16string_view text) {
    int64_t index = FindRecordIndexByText(records, field, text);
    return index < 0 ? nullptr : records->PointerAt<T>(index);
}

// Records that the import creates, charged to the document's memory budget
// (the same footprints the model readers charge). Internal to src/collada.
#pragma once

#include "assets/RecordBudget.h"
#include "collada/ColladaDocument.h"

#include <memory>

namespace collada {

// A new zero-filled record with its defaults; stops the import when the
// budget cannot pay for it.
template <class T> std::unique_ptr<T> NewRecord(CColladaDocument& document) {
    auto record = std::make_unique<T>();
    document.Charge(assets::Footprint(*record));
    return record;
}

// Room for `count` more records in `array` in one growth, charged to the
// budget: a CArray grows a hundred records at a time, so a long list appended
// record by record would be copied once per hundred, which makes an import of
// many materials or joints quadratic. The records stay as they are.
inline void MakeRoom(CColladaDocument& document, CArray* array, int64_t count) {
    if (count <= 0 || array->m_count + count <= array->m_capacity - 1) return;
    document.Charge(count * array->m_recordSize);
    array->Reserve(count);
}

}  // namespace collada

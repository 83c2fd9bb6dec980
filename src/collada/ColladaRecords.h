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

}  // namespace collada

// DestroyOwningArray: frees a CArray of object pointers together with every
// object it lists. For the render records whose collections own their entries.
#pragma once

#include "app/CArray.h"

template <class T> void DestroyOwningArray(CArray* array) {
    for (int64_t i = 0; i < array->m_count; ++i) delete array->PointerAt<T>(i);
    array->Destroy();
}

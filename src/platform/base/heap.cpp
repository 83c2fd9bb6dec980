#include "platform/base/heap.h"

#include <malloc.h>

namespace platform::heap {

void ReturnLargeBlocksToSystem() {
    // Setting the threshold by hand also turns off its growth.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
    mallopt(M_TRIM_THRESHOLD, KEPT_FREE_BYTES);
}

void GiveBackFreeMemory() { malloc_trim(0); }

}  // namespace platform::heap

// Heap measurement for memory-bound tests. AllocationCounter.cpp replaces the
// global operator new and delete of the test executable it is linked into
// (link it only into executables that measure), counting the usable size of
// every block that C++ code allocates, so a test can ask how much heap a call
// held at its peak. Blocks taken with malloc directly (the C library's own
// buffers) are not seen.
#pragma once

#include <cstdint>

namespace allocation_counter {

// Bytes of operator-new blocks alive now.
int64_t LiveBytes();

// Measures the peak of live bytes from its construction on, above what was
// alive at its construction. One at a time.
class CPeakWatch {
public:
    CPeakWatch();
    int64_t PeakAboveStart() const;

private:
    int64_t m_start;
};

}  // namespace allocation_counter

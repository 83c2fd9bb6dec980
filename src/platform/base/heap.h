// The process heap's policy for large blocks.
//
// The game makes its render targets anew whenever the view or the render
// scale changes: blocks of one to tens of megabytes. The C library would
// otherwise raise its threshold for mapping blocks of their own to the size
// of the largest block freed, after which every later target comes from the
// heap and its memory stays with the process when the target goes: the
// resident size then only ever grows to the largest set of targets seen.
// With a fixed threshold each large block is mapped on its own and given
// back when freed, so the memory follows the targets the game has now.
#pragma once

namespace platform::heap {

// Blocks of this size and more are mapped on their own, whatever was freed before.
constexpr int LARGE_BLOCK_BYTES = 1 << 20;

// Sets that policy for the whole process; call it first thing in main.
void ReturnLargeBlocksToSystem();

}  // namespace platform::heap

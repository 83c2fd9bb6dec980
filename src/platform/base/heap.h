// The process heap's policy for large blocks.
//
// The game makes its render targets anew whenever the view's size changes
// or the render scale goes down: blocks of one to tens of megabytes. The C
// library would otherwise raise its threshold for mapping blocks of their
// own to the size of the largest block freed, after which every later
// target comes from the heap and its memory stays with the process when the
// target goes: the resident size then only ever grows to the largest set of
// targets seen.
// With a fixed threshold each large block is mapped on its own and given
// back when freed, so the memory follows the targets the game has now. The
// smallest targets (a small window at half scale) are a few hundred
// kilobytes, so the threshold lies below them.
//
// The small blocks go the other way. The CPU device takes its frame's
// working memory in blocks of 64 KB and frees them when the frame is drawn;
// the C library would hand each freed block at the top of a thread's heap
// back to the system (and fault it in again for the next frame), so the
// resident size rose and fell by megabytes with every frame's contents.
// Freed memory up to a bound stays with the heap instead: the resident
// size settles at the frames' largest working set and stays there, until
// the game gives it all back when the frames become smaller.
#pragma once

namespace platform::heap {

// Blocks of this size and more are mapped on their own, whatever was freed before.
constexpr int LARGE_BLOCK_BYTES = 1 << 18;
// Free memory at the top of a heap is given back once it exceeds this.
constexpr int KEPT_FREE_BYTES = 32 << 20;

// Sets that policy for the whole process; call it first thing in main.
void ReturnLargeBlocksToSystem();

// Gives every heap's free memory back to the system now, the part kept
// above as well: for a moment after which the frames need less of it (the
// targets were made anew for a smaller size).
void GiveBackFreeMemory();

}  // namespace platform::heap

#pragma once

#include <cstddef>

namespace paseo {

// For the programs that draw: Mesa's software renderer allocates its vertex buffers afresh for
// every draw call, megabytes for a big mesh, and glibc hands blocks that large back to the
// system when they are freed (and trims the heap's top), so every frame faulted the same pages
// in again; a third of a frame of a million triangles went to the kernel. This keeps such
// blocks in the heap: the process's memory then stays at its peak. Call it first thing in
// main(), before any thread starts; a threshold set in the environment (MALLOC_MMAP_THRESHOLD_,
// MALLOC_TRIM_THRESHOLD_) is left as the person set it.
void KeepLargeBlocksInTheHeap();

// Before reading a model file of that many bytes, in a program that keeps large blocks in the
// heap: grows the heap by about as much at once and asks the system to back the heap with huge
// pages where it has them. Fresh memory otherwise costs a page fault every 4 KB (microseconds
// each, in a virtual machine tens of them): for a model of a hundred megabytes that was more
// than all the reading. Does nothing in other programs.
void PrepareHeapForLargeLoad(std::size_t bytes);

}  // namespace paseo

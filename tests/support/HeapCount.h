#pragma once
// Counts the heap a test or benchmark holds, by replacing the global allocation functions of
// the binary that links it (glibc only: sizes come from malloc_usable_size). Counted bytes, not
// time, so a figure is the same on every run whatever else the machine does.
#include <cstddef>

namespace glimra::test {

// Bytes held on the heap now.
std::size_t HeapHeldBytes();

// The most held at once since the last StartHeapPeak().
std::size_t HeapPeakBytes();

// Starts a new peak from what is held now and returns that.
std::size_t StartHeapPeak();

} // namespace glimra::test

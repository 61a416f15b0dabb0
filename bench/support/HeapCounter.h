#pragma once

#include <cstddef>

// Live heap bytes of a benchmark binary that links HeapCounter.cpp, which replaces the global
// operator new and delete to count them. Readers' peaks are measured as the highest live heap
// seen since MarkPeak(), above what was live then.
namespace benchsupport {

std::size_t LiveHeapBytes();
// Starts a new peak at the heap live now, and returns it.
std::size_t MarkPeak();
std::size_t PeakHeapBytes();

}  // namespace benchsupport

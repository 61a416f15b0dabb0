#pragma once

#include <cstdint>

namespace platform {

// Memory figures and the staged reclaim steps. There is no garbage collector, so the steps are
// allocator hooks: the two collections and the finaliser wait have nothing to do, and the
// compaction hands free heap pages back to the system. None of them fails.
class Memory {
 public:
  // Bytes the heap allocator has handed out and not yet taken back.
  static std::int64_t TotalAllocatedBytes();
  // Resident set size of the process; 0 when it cannot be read.
  static std::int64_t ResidentBytes();

  static void CollectIncremental(double budgetSeconds);
  static void WaitForPendingFinalizers();
  static void RequestCompaction();
  static void CollectFull();
};

}  // namespace platform

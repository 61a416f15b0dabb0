#include "platform/base/Memory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// Exported by the sanitizer runtime; g++ ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace platform {

std::int64_t Memory::TotalAllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer replaces the heap; glibc's figures would only cover its own leftovers.
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

std::int64_t Memory::ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  const long page = sysconf(_SC_PAGESIZE);
  if (read != 2 || page <= 0) return 0;
  return static_cast<std::int64_t>(resident) * page;
}

void Memory::CollectIncremental(double /*budgetSeconds*/) {}

void Memory::WaitForPendingFinalizers() {}

void Memory::RequestCompaction() { malloc_trim(0); }

void Memory::CollectFull() { malloc_trim(0); }

}  // namespace platform

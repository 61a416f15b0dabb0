/*
 * Replaces the global operator new and delete so that the binary keeps a running total of live
 * heap bytes and its highest value. Allocations pass through Counted, which adds to g_live and
 * raises g_peak; deletes pass through Uncounted, which subtracts and frees. MarkPeak brings the
 * peak down to the current total, so a measurement calls it first and reads PeakHeapBytes
 * afterwards.
 */
#include "bench/support/HeapCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(void* p) {
  if (!p) return p;
  // The usable size is counted, not the requested one, because Uncounted has only the pointer and
  // must subtract the same number.
  const std::size_t size = malloc_usable_size(p);
  const std::size_t now = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once another thread has stored a value at
  // least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which would look like a failure, so zero bytes become one.
  void* p = Counted(std::malloc(size ? size : 1));
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  void* p = nullptr;
  // posix_memalign takes no alignment below the size of a pointer: 4 becomes 8 on a 64-bit system.
  if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(align)), size ? size : 1) != 0)
    throw std::bad_alloc();
  return Counted(p);
}

}  // namespace

namespace benchsupport {

std::size_t LiveHeapBytes() { return g_live.load(); }

std::size_t MarkPeak() {
  const std::size_t now = g_live.load();
  g_peak.store(now);
  return now;
}

std::size_t PeakHeapBytes() { return g_peak.load(); }

}  // namespace benchsupport

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }

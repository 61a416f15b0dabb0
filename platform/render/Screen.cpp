#include "platform/render/Screen.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
// Atomic because an SDL event watch may report a resize from another thread.
std::atomic<int> g_width{Screen::kDefaultWidth};
std::atomic<int> g_height{Screen::kDefaultHeight};
}  // namespace

int Screen::Width() { return g_width.load(std::memory_order_relaxed); }
int Screen::Height() { return g_height.load(std::memory_order_relaxed); }

void Screen::SetSize(int width, int height) {
  g_width.store(std::max(width, 0), std::memory_order_relaxed);
  g_height.store(std::max(height, 0), std::memory_order_relaxed);
}

}  // namespace platform

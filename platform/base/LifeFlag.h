#pragma once

#include <memory>

namespace platform {

// Shared "still alive" flag of something that can be destroyed. Handles keep the flag, not the
// object, so a stale handle reads as dead instead of following freed memory.
struct LifeFlag {
  bool alive = true;
};
using LifeToken = std::shared_ptr<LifeFlag>;

inline LifeToken MakeLifeToken() { return std::make_shared<LifeFlag>(); }
inline bool IsAlive(const LifeToken& t) { return t && t->alive; }

}  // namespace platform

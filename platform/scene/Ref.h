#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

#include "platform/base/LifeFlag.h"

namespace platform {

// Weak handle to a scene object or component. It reads as null from the moment its target is
// asked to be destroyed, so code holding it across frames never follows a freed object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), life_(target ? target->Life() : LifeToken{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.Get()), life_(ptr_ ? other.Token() : LifeToken{}) {}

  T* Get() const { return IsAlive(life_) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsAliveRef() const { return Get() != nullptr; }
  void Reset() { ptr_ = nullptr; life_.reset(); }

  // Identity of the target, stable even after it died (for maps keyed by handle).
  const void* Identity() const { return ptr_; }
  const LifeToken& Token() const { return life_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  LifeToken life_;
};

template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
  return Ref<U>(dynamic_cast<U*>(r.Get()));
}

}  // namespace platform

template <class T>
struct std::hash<platform::Ref<T>> {
  std::size_t operator()(const platform::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.Identity()); }
};

#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/Failure.h"
#include "platform/base/LifeFlag.h"

namespace platform {

namespace detail {
// What a subscription needs of its event, without knowing the event's arguments.
class ListenerList {
 public:
  virtual ~ListenerList() = default;
  virtual void Remove(std::uint64_t id) = 0;
  virtual bool Contains(std::uint64_t id) const = 0;
};
}  // namespace detail

// Token of one listener. Destroying or releasing it unsubscribes; it only holds the event weakly,
// so it may outlive the event.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::ListenerList> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
  Subscription(Subscription&& o) noexcept : list_(std::move(o.list_)), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Release();
      list_ = std::move(o.list_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Release(); }

  void Release() {
    if (auto list = list_.lock()) list->Remove(id_);
    Detach();
  }
  // Leaves the listener subscribed for the rest of the event's life.
  void Detach() {
    list_.reset();
    id_ = 0;
  }
  bool IsSubscribed() const {
    auto list = list_.lock();
    return list && list->Contains(id_);
  }

 private:
  std::weak_ptr<detail::ListenerList> list_;
  std::uint64_t id_ = 0;
};

// Subscriptions of one owner (a component, a routine frame), all released together.
class SubscriptionSet {
 public:
  SubscriptionSet() = default;
  SubscriptionSet(SubscriptionSet&&) noexcept = default;
  SubscriptionSet& operator=(SubscriptionSet&& o) noexcept {
    Clear();
    items_ = std::move(o.items_);
    return *this;
  }
  ~SubscriptionSet() { Clear(); }

  void Add(Subscription s) { items_.push_back(std::move(s)); }
  SubscriptionSet& operator+=(Subscription s) {
    Add(std::move(s));
    return *this;
  }
  void Clear() { std::vector<Subscription>(std::move(items_)).clear(); }
  std::size_t Size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

// Multicast event with listeners in subscription order. Main thread only.
// A raise calls the list as it was when the raise began: listeners removed meanwhile are still
// called, unless their guard reads dead; listeners added meanwhile wait for the next raise.
// A throwing listener ends the raise and its failure goes to the raiser.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() = default;

  // With a guard, the listener is skipped (and dropped) once the guard reads dead, so a handler
  // never runs against an owner destroyed earlier in the same raise.
  Subscription Subscribe(Listener fn, LifeToken guard = {}) {
    auto id = list_->nextId++;
    list_->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(fn), std::move(guard)}));
    return Subscription(list_, id);
  }

  void Raise(Args... args) {
    std::erase_if(list_->entries, [](const auto& e) { return e->Dead(); });
    // The copy keeps each listener alive even if the raise destroys this event.
    auto snapshot = list_->entries;
    for (const auto& e : snapshot)
      if (!e->Dead()) e->fn(args...);
  }

  // Raise that logs a listener's failure at exception level instead of passing it on.
  bool RaiseLogged(Args... args) {
    return RunGuarded([&] { Raise(args...); });
  }

  std::size_t ListenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(list_->entries.begin(), list_->entries.end(), [](const auto& e) { return !e->Dead(); }));
  }
  void Clear() { list_->entries.clear(); }

 private:
  struct Entry {
    std::uint64_t id;
    Listener fn;
    LifeToken guard;  // null: unguarded
    bool Dead() const { return guard && !guard->alive; }
  };
  struct List final : detail::ListenerList {
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextId = 1;
    void Remove(std::uint64_t id) override {
      std::erase_if(entries, [id](const auto& e) { return e->id == id; });
    }
    bool Contains(std::uint64_t id) const override {
      return std::any_of(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
    }
  };

  std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace platform

#include "platform/routines/RoutineScheduler.h"

#include <algorithm>
#include <string>

#include "platform/base/Failure.h"
#include "platform/base/Time.h"

namespace platform {

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return {};
  auto s = std::make_shared<RoutineState>();
  s->id = nextId_++;
  s->owner = &owner;
  s->root = routine.Release();
  s->root.promise().state = s.get();
  s->leaf = s->root;
  routines_.push_back(s);  // listed before it runs, so a stop from inside its first step finds it
  Resume(s);
  return RoutineHandle(s);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
  s->running = true;
  s->wait = RoutineWait::None;
  s->leaf.resume();
  s->running = false;
  if (s->finished || s->stopRequested) {
    if (s->root && s->root.done() && s->root.promise().error) {
      // A failing routine ends; the frame goes on.
      LogFailure(s->root.promise().error);
    }
    Finish(*s);
  }
}

void RoutineScheduler::Finish(RoutineState& s) {
  s.finished = true;
  s.wait = RoutineWait::None;
  s.predicate = nullptr;
  if (s.root) {
    auto root = std::exchange(s.root, {});
    root.destroy();  // destroys nested frames too: they live in their parents' frames
  }
}

void RoutineScheduler::RequestStop(RoutineState& s) {
  if (s.finished) return;
  if (s.running) {
    s.stopRequested = true;  // it is on the call stack: end it when it next suspends
    return;
  }
  Finish(s);
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (auto s = handle.Lock()) RequestStop(*s);
}

void RoutineScheduler::StopAllOf(const Component& owner) {
  // Copy: a routine frame destroyed here may stop or start others from its destructors.
  auto list = routines_;
  for (auto& s : list)
    if (s->owner == &owner) RequestStop(*s);
}

void RoutineScheduler::StopAll() {
  auto list = routines_;
  for (auto& s : list) RequestStop(*s);
  if (!stepping_) routines_.clear();
}

bool RoutineScheduler::WaitOver(const RoutineState& s) {
  if (Time::FrameCount() <= s.issuedFrame) return false;
  switch (s.wait) {
    case RoutineWait::None:
    case RoutineWait::NextFrame: return true;
    case RoutineWait::GameSeconds: return Time::GameTime() >= s.until;
    case RoutineWait::RealSeconds: return Time::RealtimeSinceStartup() >= s.until;
    case RoutineWait::Until: return s.predicate && s.predicate();
    case RoutineWait::Other: {
      auto o = s.other.lock();
      return !o || o->finished;
    }
  }
  return true;
}

void RoutineScheduler::Step() {
  stepping_ = true;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    auto s = routines_[i];
    if (s->finished) continue;
    bool over = false;
    // A failing wait condition ends its routine.
    if (!RunGuarded([&] { over = WaitOver(*s); })) {
      Finish(*s);
      continue;
    }
    if (over) Resume(s);
  }
  stepping_ = false;
  std::erase_if(routines_, [](const auto& s) { return s->finished; });
}

std::size_t RoutineScheduler::LiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s->finished; }));
}

}  // namespace platform

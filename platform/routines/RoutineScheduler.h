#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/routines/Routine.h"

namespace platform {

class Component;

// Runs the started routines of one world, in start order, once per frame.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Runs the routine to its first wait inside this call. The owner must be alive.
  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAllOf(const Component& owner);
  void StopAll();

  // The routine phase of a frame: resumes every routine whose wait has ended.
  void Step();

  std::size_t LiveCount() const;

 private:
  void Resume(const std::shared_ptr<RoutineState>& s);
  void Finish(RoutineState& s);
  void RequestStop(RoutineState& s);
  static bool WaitOver(const RoutineState& s);

  std::vector<std::shared_ptr<RoutineState>> routines_;  // start order
  std::uint64_t nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace platform

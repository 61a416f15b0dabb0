/*
 * Drives an operation through its life: Register numbers it and lists it in `held`, Complete
 * settles it once and runs its callbacks, and Release takes it off the list, returns its assets
 * and clears its value. Work meant for a later drain goes through Post onto the main-thread queue.
 * `valid` and `done` are separate flags: a finished operation stays valid until released, while a
 * released one is both invalid and done.
 */
#include "platform/content/ContentSystemInternal.h"

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "platform/base/Failure.h"
#include "platform/routines/MainThreadQueue.h"

// Operations: registration, completion at a drain and release, which gives back what the
// operation holds.

namespace platform::detail {

bool ReadFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& out, std::string& error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = fmt::format("'{}' could not be read: {}", path, ec.message());
    return false;
  }
  // The size is checked before the buffer is resized, so an oversized file costs no allocation.
  if (size > limit) {
    error = fmt::format("'{}' is larger than {} bytes", path, limit);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out.resize(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
    error = fmt::format("'{}' could not be read", path);
    return false;
  }
  return true;
}

// The core is held weakly, so queued work neither keeps it alive nor runs once it is gone or
// closing.
void ContentCore::Post(std::function<void(ContentCore&)> fn) {
  MainThreadQueue::Post([weak = weak_from_this(), fn = std::move(fn)] {
    if (auto core = weak.lock())
      if (!core->closing) fn(*core);
  });
}

void ContentCore::Register(const std::shared_ptr<ContentOperation>& op, std::string debugName) {
  op->id = nextOperationId++;
  op->debugName = std::move(debugName);
  // A weak link back: `held` owns the operation, so a strong one would form a cycle.
  op->core = weak_from_this();
  held.push_back(op);
}

void ContentCore::Complete(const std::shared_ptr<ContentOperation>& op, bool ok, std::string error) {
  if (op->done) return;
  op->done = true;
  op->succeeded = ok;
  op->error = ok ? std::string() : std::move(error);
  op->stepsDone = op->stepsTotal;
  // The callbacks are moved out first, so one that calls back into this operation finds it done
  // and the list empty.
  auto callbacks = std::move(op->onDone);
  op->onDone.clear();
  for (auto& cb : callbacks) RunGuarded(cb);
}

void ContentCore::CompleteLater(const std::shared_ptr<ContentOperation>& op, bool ok, std::string error) {
  Post([op, ok, error = std::move(error)](ContentCore&) mutable { Complete(op, ok, std::move(error)); });
}

bool ContentCore::Release(const std::shared_ptr<ContentOperation>& op) {
  if (!op->valid) return false;
  op->valid = false;
  std::erase(held, op);
  auto ids = std::move(op->heldAssets);
  op->heldAssets.clear();
  for (const auto& id : ids) ReleaseAsset(id);
  op->ClearValue();
  if (!op->done) {
    // The work below goes on and gives its claims back when it arrives.
    op->done = true;
    op->succeeded = false;
    op->error = "released before it finished";
    auto callbacks = std::move(op->onDone);
    op->onDone.clear();
    // Callbacks still waiting run from the queue, not inside the caller's Release.
    if (!callbacks.empty())
      Post([callbacks = std::move(callbacks)](ContentCore&) {
        for (auto& cb : callbacks) RunGuarded(cb);
      });
  }
  return true;
}

bool ReleaseOperation(ContentCore& core, const std::shared_ptr<ContentOperation>& op) { return core.Release(op); }

}  // namespace platform::detail

namespace platform {

// Bytes decide when a total is known, 300 of 1200 giving 0.25; otherwise steps do. A failed or
// released operation also reports 1, because it is done.
float ContentHandleBase::PercentComplete() const {
  if (!op_) return 0;
  if (op_->done) return 1;
  const auto total = op_->TotalBytes();
  if (total > 0) return static_cast<float>(static_cast<double>(op_->DownloadedBytes()) / static_cast<double>(total));
  if (op_->stepsTotal == 0) return 0;
  return static_cast<float>(op_->stepsDone) / static_cast<float>(op_->stepsTotal);
}

bool ContentHandleBase::Release() {
  if (!op_ || !op_->valid) return false;
  if (auto core = op_->core.lock()) return detail::ReleaseOperation(*core, op_);
  op_->valid = false;
  op_->ClearValue();
  return true;
}

}  // namespace platform

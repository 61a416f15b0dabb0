/*
 * Forwards a content system's settings, frame hook and shutdown to one shared ContentCore, on
 * which the operations also work. At each Queue phase it releases finished scene operations whose
 * scene is no longer loaded. On destruction it cancels the fetches and completes every unfinished
 * operation as failed.
 */
#include "platform/content/ContentSystem.h"

#include <algorithm>

#include "platform/content/ContentSystemInternal.h"

namespace platform {

using detail::ContentCore;
using detail::ContentOperation;

ContentSystem::ContentSystem(World& world) : core_(std::make_shared<ContentCore>(world)) {}

ContentSystem::~ContentSystem() {
  // Whoever still waits hears that the operation ended, so no awaiter is left hanging.
  core_->closing = true;
  // Without its waiters, a cancelled fetch has no load or download left to call back.
  for (auto& [name, fetch] : core_->fetches) {
    fetch->request.Cancel();
    fetch->waiters.clear();
  }
  auto pending = core_->held;
  for (auto& op : pending)
    if (!op->done) ContentCore::Complete(op, false, "the content system was closed");
  core_->held.clear();
}

void ContentSystem::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::Queue) return;
  // Scene handles are released when their scene is unloaded, whoever unloaded it.
  std::vector<std::shared_ptr<ContentOperation>> gone;
  // Matches are collected first because Release changes held. The done test spares a load still
  // under way, whose scene is not loaded yet either.
  for (const auto& op : core_->held)
    if (op->sceneHandle != 0 && op->done && !SceneInstance{&core_->world, op->sceneHandle}.IsLoaded()) gone.push_back(op);
  for (const auto& op : gone) core_->Release(op);
}

void ContentSystem::SetStartupCatalog(std::string location) { core_->startupCatalog = std::move(location); }

void ContentSystem::SetProperty(std::string name, std::string value) { core_->properties[std::move(name)] = std::move(value); }

std::optional<std::string> ContentSystem::GetProperty(std::string_view name) const {
  auto it = core_->properties.find(name);
  if (it == core_->properties.end()) return std::nullopt;
  return it->second;
}

void ContentSystem::SetCacheFolder(std::string folder) { core_->cacheFolder = std::move(folder); }
const std::string& ContentSystem::CacheFolder() const { return core_->cacheFolder; }
void ContentSystem::SetHttpOptions(const HttpOptions& options) { core_->http = options; }

// Each field is checked on its own: catalogMs = 0 stores the default 60000, while a valid baseMs
// beside it is kept.
void ContentSystem::SetDownloadDeadlines(const DownloadDeadlines& deadlines) {
  const DownloadDeadlines fallback;
  auto positive = [](long v, long otherwise) { return v > 0 ? v : otherwise; };
  core_->deadlines.catalogMs = positive(deadlines.catalogMs, fallback.catalogMs);
  core_->deadlines.baseMs = positive(deadlines.baseMs, fallback.baseMs);
  core_->deadlines.msPerMiB = positive(deadlines.msPerMiB, fallback.msPerMiB);
  core_->deadlines.unknownSizeMs = positive(deadlines.unknownSizeMs, fallback.unknownSizeMs);
}

const DownloadDeadlines& ContentSystem::Deadlines() const { return core_->deadlines; }

std::vector<ContentHandleBase> ContentSystem::HeldOperations() const {
  std::vector<ContentHandleBase> out;
  for (const auto& op : core_->held) out.emplace_back(op);
  return out;
}

std::size_t ContentSystem::ReleaseAll() {
  auto ops = core_->held;  // releases change the list
  std::size_t released = 0;
  // The copy keeps the operations alive through the loop, and the valid test skips one that is
  // already released, so none counts twice.
  for (const auto& op : ops)
    if (op->valid && core_->Release(op)) ++released;
  core_->memoryCache.clear();
  return released;
}

}  // namespace platform

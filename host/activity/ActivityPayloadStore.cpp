/*
 * Keeps one pending start document in process-wide state together with the outcome of parsing it.
 * A new document drops the old outcome, and the next TryGetParsed either reuses a committed result
 * or parses on the calling thread. The background route works on its own copy and leaves the
 * shared state alone until its result is committed, which is why parsing and committing are
 * separate steps.
 */
#include "host/activity/ActivityPayloadStore.h"

#include <exception>
#include <utility>

#include "core/config/CidWrapper.h"
#include "platform/base/Log.h"
#include "platform/routines/ThreadPool.h"

namespace Quorvel::ActivityBridge {

namespace {
// A true parsed with a null cachedRoot is a settled outcome too: nothing pending, the JSON null or
// an unreadable text. None of these is parsed again until ClearParseCache.
struct StoreState {
  std::string pendingJson;
  bool parsed = false;
  std::shared_ptr<const CidRoot> cachedRoot;
  std::string cachedBaseCdnPath;
};
StoreState& State() {
  static StoreState state;
  return state;
}
}  // namespace

void ActivityPayloadStore::Set(std::string json) {
  State().pendingJson = std::move(json);
  // Without this, TryGetParsed would go on returning the previous document's level.
  ClearParseCache();
}

bool ActivityPayloadStore::TryGet(std::string& json) {
  json = State().pendingJson;
  return !json.empty();
}

bool ActivityPayloadStore::TryConsume(std::string& json) {
  // The exchange leaves a string that is certainly empty, which a plain move does not promise;
  // TryGetParsed tests for exactly that.
  json = std::exchange(State().pendingJson, std::string());
  return !json.empty();
}

CidPayloadParseResult ActivityPayloadStore::ParseCidJsonString(std::string_view json) {
  if (json.empty()) return {CidPayloadParseStatus::EmptyInput, nullptr, {}, {}};
  try {
    auto read = CidWrapper::ReadDocument(json);
    if (!read.ok) return {CidPayloadParseStatus::DeserializationError, nullptr, {}, std::move(read.error)};
    return {CidPayloadParseStatus::Success, std::move(read.root), std::move(read.baseCdnPath), {}};
  } catch (const std::exception& e) {
    return {CidPayloadParseStatus::DeserializationError, nullptr, {}, e.what()};
  } catch (...) {
    return {CidPayloadParseStatus::DeserializationError, nullptr, {}, std::string(platform::kUnknownFailureText)};
  }
}

platform::Task<CidPayloadParseResult> ActivityPayloadStore::ParseCidJsonStringAsync(std::string json) {
  // The closure owns the text, so the view ParseCidJsonString takes stays valid on the worker even
  // if Set replaces the pending document meanwhile.
  return platform::ThreadPool::Run([text = std::move(json)] { return ParseCidJsonString(text); });
}

void ActivityPayloadStore::CommitParseResult(const CidPayloadParseResult& result) {
  auto& s = State();
  s.parsed = true;
  if (result.Status() == CidPayloadParseStatus::Success) {
    s.cachedRoot = result.Root();
    s.cachedBaseCdnPath = result.BaseCdnPath();
    return;
  }
  s.cachedRoot.reset();
  s.cachedBaseCdnPath.clear();
  if (result.Status() == CidPayloadParseStatus::DeserializationError)
    platform::Log::Error("ActivityPayloadStore: Failed to parse pending CID JSON: " + result.ErrorMessage());
}

void ActivityPayloadStore::CommitEmptyParse() {
  auto& s = State();
  s.parsed = true;
  s.cachedRoot.reset();
  s.cachedBaseCdnPath.clear();
}

bool ActivityPayloadStore::TryGetParsed(std::shared_ptr<const CidRoot>& root, std::string& baseCdnPath) {
  auto& s = State();
  if (!s.parsed) {
    if (s.pendingJson.empty())
      CommitEmptyParse();
    else
      CommitParseResult(ParseCidJsonString(s.pendingJson));
  }
  root = s.cachedRoot;
  baseCdnPath = s.cachedBaseCdnPath;
  // False does not mean unparsed: the JSON null parses with Success but has no root.
  return root != nullptr;
}

void ActivityPayloadStore::ClearParseCache() {
  auto& s = State();
  s.parsed = false;
  s.cachedRoot.reset();
  s.cachedBaseCdnPath.clear();
}

}  // namespace Quorvel::ActivityBridge

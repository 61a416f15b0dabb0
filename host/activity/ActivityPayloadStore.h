#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/config/CidRoot.h"
#include "host/activity/CidPayloadParseResult.h"
#include "platform/routines/Task.h"

namespace Quorvel::ActivityBridge {

// The running activity's start document and its one parse. Main thread only, except the pure
// parse, which is what the worker thread runs; so the store takes no lock.
class ActivityPayloadStore {
 public:
  // Stores the document as pending and forgets the earlier parse.
  static void Set(std::string json);
  // The pending document, left pending; true when it is not empty.
  static bool TryGet(std::string& json);
  // The pending document, no longer pending; the parse stays. True when it was not empty.
  static bool TryConsume(std::string& json);

  // Pure parse with the start-document rule: touches no stored state, logs nothing, never
  // throws (an unreadable document is a DeserializationError, and so is one longer than
  // CidWrapper::kMaxDocumentBytes, refused unread). The records are bound from the parser's
  // events without a value tree of the text. Any thread.
  static CidPayloadParseResult ParseCidJsonString(std::string_view json);
  // The same parse on a thread-pool thread, which works on its own copy of the text. The task
  // completes on the main thread at a queue drain; commit its result there.
  static platform::Task<CidPayloadParseResult> ParseCidJsonStringAsync(std::string json);

  // Caches a parse; an unreadable document is logged and caches no level.
  static void CommitParseResult(const CidPayloadParseResult& result);
  static void CommitEmptyParse();
  // The cached parse; with nothing committed, parses the pending document now (or commits an
  // empty parse when none is pending). True when a level root exists.
  static bool TryGetParsed(std::shared_ptr<const CidRoot>& root, std::string& baseCdnPath);
  static void ClearParseCache();
};

}  // namespace Quorvel::ActivityBridge

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/activity/ActivityPayloadStore.h"
#include "platform/base/Log.h"
#include "platform/routines/Task.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using namespace Quorvel::ActivityBridge;
using Quorvel::CidRoot;
using platform::LogType;

class PayloadStoreTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    ActivityPayloadStore::Set("");
  }
  void TearDown() override {
    ActivityPayloadStore::Set("");
    WorldFixture::TearDown();
  }
  testsupport::LogCapture log;
};

TEST_F(PayloadStoreTest, ParseTable) {
  struct Case {
    const char* json;
    CidPayloadParseStatus status;
    bool root;
    const char* base;
    std::size_t rounds;
  };
  const Case cases[] = {
      {"", CidPayloadParseStatus::EmptyInput, false, "", 0},
      {R"({"base_cdn_path":"https://cdn.test","activity_info":{"rounds":[{}]}})", CidPayloadParseStatus::Success, true,
       "https://cdn.test", 1},
      {R"({"base_cdn_path":"cdn.test/http","activity_info":{"rounds":[{},{}]}})", CidPayloadParseStatus::Success, true,
       "", 2},
      {R"({"base_cdn_path":"","activity_info":{}})", CidPayloadParseStatus::Success, true, "", 0},
      {R"({"base_cdn_path":"https://cdn.test","rounds":[{},{},{}]})", CidPayloadParseStatus::Success, true, "", 3},
      {R"({"activity_info":null,"rounds":[{}]})", CidPayloadParseStatus::Success, true, "", 1},
      {"null", CidPayloadParseStatus::Success, false, "", 0},
      {"{not json", CidPayloadParseStatus::DeserializationError, false, "", 0},
      {R"({"activity_info":{"rounds":[{"target_count":"many"}]}})", CidPayloadParseStatus::DeserializationError, false,
       "", 0},
      {R"({"rounds":[{"target_count":"many"}]})", CidPayloadParseStatus::DeserializationError, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = ActivityPayloadStore::ParseCidJsonString(c.json);
    EXPECT_EQ(r.Status(), c.status);
    EXPECT_EQ(r.Root() != nullptr, c.root);
    EXPECT_EQ(r.BaseCdnPath(), c.base);
    if (r.Root()) {
      EXPECT_EQ(r.Root()->rounds.size(), c.rounds);
    }
    EXPECT_EQ(r.ErrorMessage().empty(), c.status != CidPayloadParseStatus::DeserializationError);
  }
  EXPECT_TRUE(log.lines.empty());  // the pure parse logs nothing
}

TEST_F(PayloadStoreTest, ThreadPoolParseIsCommittedOnTheMainThread) {
  const std::string doc = R"({"base_cdn_path":"http://cdn.test/","activity_info":{"rounds":[{},{}]}})";
  ActivityPayloadStore::Set(doc);
  std::string snapshot;
  ASSERT_TRUE(ActivityPayloadStore::TryGet(snapshot));

  // The worker gets its own copy; changing ours afterwards cannot reach it.
  auto task = ActivityPayloadStore::ParseCidJsonStringAsync(snapshot);
  snapshot.assign(snapshot.size(), 'x');
  EXPECT_FALSE(task.IsDone());  // never inside the call that starts it
  ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
  ASSERT_TRUE(task.IsSucceeded());
  auto result = task.Result();
  EXPECT_EQ(result.Status(), CidPayloadParseStatus::Success);
  ActivityPayloadStore::CommitParseResult(result);

  // The store now answers from the committed parse, even after the document was taken.
  std::string taken;
  EXPECT_TRUE(ActivityPayloadStore::TryConsume(taken));
  EXPECT_EQ(taken, doc);
  std::shared_ptr<const CidRoot> root;
  std::string base;
  ASSERT_TRUE(ActivityPayloadStore::TryGetParsed(root, base));
  EXPECT_EQ(root, result.Root());
  EXPECT_EQ(root->rounds.size(), 2u);
  EXPECT_EQ(base, "http://cdn.test/");
}

TEST_F(PayloadStoreTest, UnreadableDocumentOnTheWorkerIsAResultNotAFailure) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += '[';
  for (const std::string& doc : {std::string("{\"rounds\":"), deep, std::string("{\"rounds\":[{\"count\":1e999}]}")}) {
    auto task = ActivityPayloadStore::ParseCidJsonStringAsync(doc);
    ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
    ASSERT_TRUE(task.IsSucceeded());
    auto result = task.Result();
    EXPECT_EQ(result.Status(), CidPayloadParseStatus::DeserializationError);
    EXPECT_FALSE(result.ErrorMessage().empty());
    log.Clear();
    ActivityPayloadStore::CommitParseResult(result);
    EXPECT_EQ(log.Count(LogType::Error, "ActivityPayloadStore: Failed to parse pending CID JSON: " + result.ErrorMessage()),
              1);
    std::shared_ptr<const CidRoot> root;
    std::string base = "stale";
    EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));
    EXPECT_FALSE(root);
    EXPECT_EQ(base, "");
  }
}

TEST_F(PayloadStoreTest, PendingDocumentAndParseCacheLifecycle) {
  std::string text;
  std::shared_ptr<const CidRoot> root;
  std::string base;

  // Nothing pending: an empty parse is committed, and asking again does not parse.
  EXPECT_FALSE(ActivityPayloadStore::TryGet(text));
  EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));
  EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));

  // Set clears the cache; the next read parses the pending document on the spot.
  ActivityPayloadStore::Set(R"({"rounds":[{}]})");
  ASSERT_TRUE(ActivityPayloadStore::TryGetParsed(root, base));
  EXPECT_EQ(root->rounds.size(), 1u);
  EXPECT_EQ(base, "");

  // Taking the document twice: the second gets nothing, the parse stays.
  EXPECT_TRUE(ActivityPayloadStore::TryConsume(text));
  EXPECT_FALSE(ActivityPayloadStore::TryConsume(text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(ActivityPayloadStore::TryGetParsed(root, base));

  // Committing an empty parse hides the level; clearing the cache with nothing pending
  // leaves nothing to parse.
  ActivityPayloadStore::CommitEmptyParse();
  EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));
  ActivityPayloadStore::ClearParseCache();
  EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));

  // A committed result wins over the pending text, which is not parsed again.
  ActivityPayloadStore::Set(R"({"rounds":[{},{}]})");
  ActivityPayloadStore::CommitParseResult(ActivityPayloadStore::ParseCidJsonString(R"({"rounds":[{},{},{}]})"));
  ASSERT_TRUE(ActivityPayloadStore::TryGetParsed(root, base));
  EXPECT_EQ(root->rounds.size(), 3u);

  // An unreadable pending document parsed on demand logs once and caches no level.
  ActivityPayloadStore::Set("{oops");
  log.Clear();
  EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));
  EXPECT_FALSE(ActivityPayloadStore::TryGetParsed(root, base));
  EXPECT_EQ(log.Count(LogType::Error, "ActivityPayloadStore: Failed to parse pending CID JSON: "), 1);
  EXPECT_TRUE(ActivityPayloadStore::TryGet(text));
  EXPECT_EQ(text, "{oops");
}

}  // namespace

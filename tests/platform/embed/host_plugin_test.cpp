/*
 * Exercises the static HostPlugin entry points in both directions. Outgoing calls resolve the
 * installed plugin on first use and turn refusals and exceptions into a status with an error text.
 * Incoming messages are queued by Deliver and handed to registered methods on named scene objects
 * when the world is next stepped. The installed plugin and the receivers are static state, so the
 * fixture resets them around every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/embed/HostPlugin.h"
#include "platform/embed/RecordingHostPlugin.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using platform::HostCallStatus;
using platform::HostPlugin;
using platform::RecordingHostPlugin;

// Keeps the texts in arrival order, so one vector comparison checks content and order together.
class Inbox : public platform::Component {
  QV_COMPONENT(Inbox)
 public:
  std::vector<std::string> received;
  void Receive(const std::string& text) { received.push_back(text); }
};

// Throws from both calls, as a careless binding might.
class ThrowingPlugin final : public HostPlugin {
 public:
  bool OnLumoMessage(const std::string&, std::string&) override { throw std::runtime_error("binding threw"); }
  bool OnLumoSceneLoaded(const std::string&, int, bool, bool, std::string&) override {
    throw std::runtime_error("binding threw");
  }
};

class HostPluginTest : public testsupport::WorldFixture {
 protected:
  // Receivers are cleared here as well as in TearDown, so a leftover registration cannot answer
  // for this test. The string "Receive" is what Deliver is matched against, not the C++ method
  // name.
  void SetUp() override {
    WorldFixture::SetUp();
    HostPlugin::ClearReceivers();
    HostPlugin::RegisterReceiver<Inbox>("Receive", &Inbox::Receive);
  }
  // Resolvers installed by the tests capture locals by reference, so they must not stay installed
  // once the test body has ended.
  void TearDown() override {
    HostPlugin::Uninstall();
    HostPlugin::ClearReceivers();
    WorldFixture::TearDown();
  }
};

TEST_F(HostPluginTest, ThePluginIsResolvedOnceOnFirstUse) {
  auto host = std::make_shared<RecordingHostPlugin>();
  int resolves = 0;
  // Installing does not run the resolver: the count is still 0 after this and becomes 1 with the
  // first send.
  HostPlugin::InstallResolver([&](std::string&) {
    ++resolves;
    return host;
  });
  EXPECT_EQ(resolves, 0);
  EXPECT_TRUE(HostPlugin::SendMessage("a").Ok());
  // The two flags differ, so swapping them on the way to the report would be noticed below.
  EXPECT_TRUE(HostPlugin::SendSceneLoaded("Main", 2, true, false).Ok());
  EXPECT_TRUE(HostPlugin::SendMessage("b").Ok());
  EXPECT_EQ(resolves, 1);
  // The scene report was sent between the two messages but is kept in a separate list.
  EXPECT_EQ(host->Messages(), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(host->SceneReports().size(), 1u);
  const auto report = host->SceneReports()[0];
  EXPECT_EQ(report.name, "Main");
  EXPECT_EQ(report.buildIndex, 2);
  EXPECT_TRUE(report.isLoaded);
  EXPECT_FALSE(report.isValid);
}

TEST_F(HostPluginTest, AFailedResolutionIsReturnedAndSticksUntilTheNextInstall) {
  struct Case {
    const char* name;
    // A null resolver stands for nothing being installed; the loop calls Uninstall for it and
    // skips the count check.
    HostPlugin::Resolver resolver;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"nothing installed", nullptr, "No host plugin is installed"},
      {"class missing",
       [](std::string& e) -> std::shared_ptr<HostPlugin> {
         // Text written here before returning null becomes the error of the send result.
         e = "class PlayerUtilities not found";
         return nullptr;
       },
       "class PlayerUtilities not found"},
      {"resolver throws", [](std::string&) -> std::shared_ptr<HostPlugin> { throw std::runtime_error("boom"); }, "boom"},
  };
  for (const auto& c : cases) {
    int resolves = 0;
    if (c.resolver) {
      // resolves is held by reference and ends with this pass. That works because the next pass,
      // or the Install after the loop, replaces this resolver before anything is sent again.
      HostPlugin::InstallResolver([&resolves, r = c.resolver](std::string& e) {
        ++resolves;
        return r(e);
      });
    } else {
      HostPlugin::Uninstall();
    }
    // Two rounds of two calls make four attempts, yet the resolver runs once: the failure is
    // remembered and handed out again with the same text.
    for (int i = 0; i < 2; ++i) {
      auto sent = HostPlugin::SendMessage("{}");
      EXPECT_EQ(sent.status, HostCallStatus::Unresolved) << c.name;
      EXPECT_EQ(sent.error, c.error) << c.name;
      EXPECT_EQ(HostPlugin::SendSceneLoaded("S", 0, true, true).status, HostCallStatus::Unresolved) << c.name;
    }
    if (c.resolver) {
      EXPECT_EQ(resolves, 1) << c.name;
    }
  }
  // A new install resolves again.
  HostPlugin::Install(std::make_shared<RecordingHostPlugin>());
  EXPECT_TRUE(HostPlugin::SendMessage("{}").Ok());
}

TEST_F(HostPluginTest, CallFailuresComeBackAsResultsAndNeverAsThrows) {
  auto refusing = std::make_shared<RecordingHostPlugin>();
  // A refused call is still recorded, which is why Calls() holds one entry below.
  refusing->failCallsWith = "channel closed";
  HostPlugin::Install(refusing);
  auto sent = HostPlugin::SendMessage("{}");
  EXPECT_EQ(sent.status, HostCallStatus::Failed);
  EXPECT_EQ(sent.error, "channel closed");
  EXPECT_EQ(refusing->Calls().size(), 1u);

  HostPlugin::Install(std::make_shared<ThrowingPlugin>());
  platform::HostCallResult results[2];
  // The results are declared outside the macro so that the status and text can be checked after
  // both calls.
  EXPECT_NO_THROW(results[0] = HostPlugin::SendMessage("{}"));
  EXPECT_NO_THROW(results[1] = HostPlugin::SendSceneLoaded("S", 0, true, true));
  for (const auto& r : results) {
    EXPECT_EQ(r.status, HostCallStatus::Failed);
    EXPECT_EQ(r.error, "binding threw");
  }
}

TEST_F(HostPluginTest, DeliveredMessagesReachTheNamedObjectAtTheNextDrainInArrivalOrder) {
  auto& object = world->CreateObject("Bridge");
  auto& inbox = object.AddComponent<Inbox>();
  auto& second = object.AddComponent<Inbox>();

  HostPlugin::Deliver("Bridge", "Receive", "one");
  // The thread is joined before "three" is delivered, so the arrival order is fixed even though
  // "two" comes from another thread.
  std::thread other([] { HostPlugin::Deliver("Bridge", "Receive", "two"); });
  other.join();
  HostPlugin::Deliver("Bridge", "Receive", "three");
  EXPECT_TRUE(inbox.received.empty());  // only at the drain

  Step();
  EXPECT_EQ(inbox.received, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(second.received, inbox.received);  // every component with the method
}

TEST_F(HostPluginTest, AMissingObjectOrMethodDropsTheMessageWithAWarning) {
  auto& object = world->CreateObject("Bridge");
  auto& inbox = object.AddComponent<Inbox>();
  auto& gone = world->CreateObject("Gone");
  // Gone had a working receiver, so its warning can only come from its having been destroyed.
  gone.AddComponent<Inbox>();
  world->Destroy(&gone);

  testsupport::LogCapture log;
  // The first two messages fail at the object lookup. The third finds Bridge and fails at the
  // method, which gives a different warning. The warnings appear at the drain, so the log capture
  // has to be in place before Step.
  HostPlugin::Deliver("Nobody", "Receive", "x");
  HostPlugin::Deliver("Gone", "Receive", "x");
  HostPlugin::Deliver("Bridge", "Unknown", "x");
  Step();
  EXPECT_EQ(log.Count(platform::LogType::Warning, "HostPlugin: no scene object 'Nobody' to receive 'Receive'"), 1);
  EXPECT_EQ(log.Count(platform::LogType::Warning, "HostPlugin: no scene object 'Gone' to receive 'Receive'"), 1);
  EXPECT_EQ(log.Count(platform::LogType::Warning, "HostPlugin: 'Bridge' has no receiver 'Unknown'"), 1);
  EXPECT_TRUE(inbox.received.empty());
}

}  // namespace

/*
 * Checks the two ends of the message size range: a document of over 4 MiB survives ToJson and Read
 * unchanged, and a text one byte past the bound is refused with a message giving both sizes.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/bridge/MarshalledMessage.h"
#include "platform/base/Failure.h"

namespace {

using Mirelo::FlutterUtilities::MarshalledMessage;
using Mirelo::FlutterUtilities::MessageReadStatus;

TEST(MarshalledMessageLimits, ALargeDocumentTravelsWholeAsOneText) {
  std::string document = R"({"activity_info":{"rounds":[)";
  while (document.size() < (std::size_t{4} << 20)) document += R"({"text_correct":"Yes! \"quoted\" \\ tab\t"},)";
  // Each added round ends in a comma, so the empty object closes the array as valid JSON.
  document += "{}]}}";
  const std::string text =
      MarshalledMessage("flutter-activity-start", {{"activityStartResponse", document}, {"engineType", "x"}}).ToJson();
  auto read = MarshalledMessage::Read(text);
  ASSERT_EQ(read.status, MessageReadStatus::Message);
  ASSERT_TRUE(read.message.Payload);
  const auto* value = read.message.Payload->Find("activityStartResponse");
  ASSERT_TRUE(value && *value);
  // The rounds hold literal backslash escapes, so equality also proves that nested quoting is
  // undone exactly once.
  EXPECT_EQ(**value, document);
}

TEST(MarshalledMessageLimits, AMessagePastTheSizeBoundFailsUnread) {
  // Not JSON at all: a read would fail differently.
  const std::string text(MarshalledMessage::kMaxMessageBytes + 1, '{');
  auto read = MarshalledMessage::Read(text);
  ASSERT_EQ(read.status, MessageReadStatus::Failed);
  EXPECT_EQ(platform::FailureMessage(read.failure),
            "The host message is " + std::to_string(text.size()) + " bytes long; a host message may be at most " +
                std::to_string(MarshalledMessage::kMaxMessageBytes) + " bytes.");
}

}  // namespace

/*
 * Runs one table of start documents through two readers, the streamed ReadActivityStartPayload and
 * the value-tree ReadStartDocument, and expects the same verdict and the same base path from both.
 * The failure text is compared for the streamed reader only. A new rule for reading the document
 * therefore needs a row here and has to hold in both readers.
 */
#include "host/activity/ActivityStartPayload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/activity/ActivityInfo.h"

namespace {

using Vantor::ActivityBridge::ReadActivityStartPayload;
using Vantor::ActivityBridge::detail::ReadStartDocument;
using Vantor::ActivityBridge::detail::StartDocumentParts;

// Binds no fields of its own, so the level's content does not matter to the read, only whether it
// is an object or null.
class NoFields : public Vantor::ActivityBridge::ActivityInfo {};

struct Case {
  const char* name;
  std::string text;
  bool ok;
  // An empty text here expects a record without a base path, as for {}. None covers refused
  // documents and also accepted ones that hold nothing, such as JSON null.
  std::optional<std::string> base;  // none: no start record
  std::string error = {};           // the failure starts with this
};

// The entry point reads a start document from the parser's events, keeping nothing of the level
// but its kind; it must read every document as the value-tree reading does.
TEST(ActivityStartPayload, TheStreamedReadAgreesWithTheValueTreeRead) {
  // Without an exact key, the variant that sorts first wins, not the one written first: 'B' (66)
  // comes before 'b' (98), so BASE_CDN_PATH gives "b" although base_CDN_path stands ahead of it.
  // The last row is one byte over the limit, 67108864 + 1.
  const Case cases[] = {
      {"empty text", "", true, std::nullopt},
      {"JSON null", " null ", true, std::nullopt},
      {"no keys", "{}", true, ""},
      {"both keys", R"({"base_cdn_path":"http://cdn/","activity_info":{"rounds":[{"a":[1,{"b":2}]}]}})", true,
       "http://cdn/"},
      {"the exact key wins", R"({"BASE_CDN_PATH":"a","base_cdn_path":"b","Base_Cdn_Path":"c"})", true, "b"},
      {"the variant first in key order", R"({"base_CDN_path":"a","BASE_CDN_PATH":"b"})", true, "b"},
      {"a repeated key keeps its last value", R"({"base_cdn_path":"a","base_cdn_path":"b"})", true, "b"},
      {"a number reads as its text", R"({"base_cdn_path":5})", true, "5"},
      {"a boolean reads as its text", R"({"base_cdn_path":true})", true, "true"},
      {"null is no base", R"({"base_cdn_path":null,"activity_info":null})", true, ""},
      {"a losing bad variant is not read", R"({"Base_Cdn_Path":{},"base_cdn_path":"ok"})", true, "ok"},
      {"an object base", R"({"base_cdn_path":{"a":1}})", false, std::nullopt,
       "Cannot read object as a text. Path 'base_cdn_path'."},
      {"a number as the info", R"({"activity_info":5})", false, std::nullopt,
       "Cannot read number as the activity info. Path 'activity_info'."},
      {"a list as the info", R"({"Activity_Info":[]})", false, std::nullopt,
       "Cannot read array as the activity info. Path 'activity_info'."},
      {"a list", "[1]", false, std::nullopt, "Cannot read array as the start document."},
      {"a text", "\"x\"", false, std::nullopt, "Cannot read string as the start document."},
      {"not JSON", R"({"activity_info":)", false, std::nullopt, "[json.exception.parse_error"},
      {"too deep", std::string(200, '[') + std::string(200, ']'), false, std::nullopt, "The JSON text nests deeper"},
      {"past the size bound", std::string(Vantor::ActivityBridge::kMaxStartDocumentBytes + 1, ' '), false,
       std::nullopt, "The start document is 67108865 bytes long; a start document may be at most 67108864 bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Vantor::ActivityBridge::ActivityStartPayload<NoFields>> payload;
    std::string error;
    EXPECT_EQ(ReadActivityStartPayload(c.text, payload, error), c.ok);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(payload.has_value(), c.base.has_value());
    if (payload && c.base) {
      EXPECT_EQ(payload->BaseCdnPath(), *c.base);
    }

    // The value-tree reading, kept for info types that bind fields, gives the same answer.
    std::optional<StartDocumentParts> parts;
    std::string treeError;
    const bool treeOk = ReadStartDocument(c.text, parts, treeError, /*keepActivityInfo=*/true);
    // The info's kind is judged beside the tree read's own verdict. For {"activity_info":5}, parts
    // holding a number make this false, so the pair counts as a refusal. Without parts it is true
    // and treeOk alone decides.
    const bool infoIsAnObject = !parts || parts->activityInfo.is_null() || parts->activityInfo.is_object();
    EXPECT_EQ(treeOk && infoIsAnObject, c.ok);
    if (c.ok && parts) {
      EXPECT_EQ(parts->baseCdnPath, *c.base);
    }
  }
}

}  // namespace

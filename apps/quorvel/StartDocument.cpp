/*
 * Loads a level's start document from disk and accepts it once the game's own parser finds a root
 * in it. Reading from a path ends in the same check that a caller can run on text it already
 * holds.
 */
#include "apps/quorvel/StartDocument.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/config/CidWrapper.h"
#include "host/activity/ActivityPayloadStore.h"

namespace quorvel_app {

bool CheckStartDocument(std::string_view name, const std::string& text, std::string& reason) {
  auto parse = Quorvel::ActivityBridge::ActivityPayloadStore::ParseCidJsonString(text);
  if (parse.Status() == Quorvel::ActivityBridge::CidPayloadParseStatus::DeserializationError)
    reason = std::string(name) + " is not a start document the game can read: " + parse.ErrorMessage();
  else if (!parse.Root())
    reason = std::string(name) + " holds no level";
  // The verdict is the reason itself, so reason must come in empty.
  return reason.empty();
}

bool ReadStartDocument(const std::string& path, std::string& text, std::string& reason) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  std::ifstream in(path, std::ios::binary);
  // A failed size query yields the largest uintmax_t value, so it is ruled out before the bound
  // and the resize use it.
  if (failed || !in) {
    reason = "cannot read " + path;
    return false;
  }
  if (size > Quorvel::CidWrapper::kMaxDocumentBytes) {
    reason = path + ": " + Quorvel::CidWrapper::SizeFailure(size);
    return false;
  }
  text.resize(size);
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
    reason = "cannot read " + path;
    return false;
  }
  return CheckStartDocument(path, text, reason);
}

}  // namespace quorvel_app

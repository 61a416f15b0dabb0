/*
 * Keeps messages and scene reports in one list, so their order relative to each other survives,
 * and filters copies out of it by the isMessage flag.
 */
#include "platform/embed/RecordingHostPlugin.h"

namespace platform {

bool RecordingHostPlugin::OnLumoMessage(const std::string& json, std::string& error) {
  // Recorded before the failure check, so a call refused through failCallsWith is still in the
  // list.
  calls_.push_back(Call{true, json, {}});
  if (failCallsWith.empty()) return true;
  error = failCallsWith;
  return false;
}

bool RecordingHostPlugin::OnLumoSceneLoaded(const std::string& sceneName, int buildIndex, bool isLoaded, bool isValid,
                                            std::string& error) {
  calls_.push_back(Call{false, {}, SceneReport{sceneName, buildIndex, isLoaded, isValid}});
  if (failCallsWith.empty()) return true;
  error = failCallsWith;
  return false;
}

std::vector<std::string> RecordingHostPlugin::Messages() const {
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (c.isMessage) out.push_back(c.json);
  return out;
}

std::vector<RecordingHostPlugin::SceneReport> RecordingHostPlugin::SceneReports() const {
  std::vector<SceneReport> out;
  for (const auto& c : calls_)
    if (!c.isMessage) out.push_back(c.scene);
  return out;
}

}  // namespace platform

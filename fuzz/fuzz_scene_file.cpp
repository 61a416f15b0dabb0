// Feeds arbitrary bytes to the scene and template file reader, with every component type of the
// game registered, as the content system reads a scene or a template.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/GameStartup.h"
#include "platform/base/Log.h"
#include "platform/content/SceneFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetConsoleOutput(false);
  Quorvel::RegisterComponentTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto scene = platform::ReadSceneFile(text, "Fuzz.lumo", error);
  if (!scene && error.empty()) __builtin_trap();  // a refusal always says why
  // The template form is the same reader with one root; read it only when that could pass.
  if (scene && scene->roots.size() == 1) {
    std::string templateError;
    auto objectTemplate = platform::ReadTemplateFile(text, "Fuzz.prefab", templateError);
    if (!objectTemplate) __builtin_trap();
  }
  return 0;
}

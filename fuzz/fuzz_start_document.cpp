// Feeds arbitrary bytes to the start-document reader, as the level text of a start.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config/CidConfigLoader.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/base/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetConsoleOutput(false);
  // An empty store: the reader reads the text it is given, not a parse stored earlier.
  Quorvel::ActivityBridge::ActivityPayloadStore::Set("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Without audio preloading nothing waits on a load, so the reader alone is measured.
  auto level = Quorvel::CidConfigLoader::ParseCidJson(text, false, {});
  (void)level;
  return 0;
}

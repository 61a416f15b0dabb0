// Feeds arbitrary bytes to the content catalog reader, as the text of a catalog.json.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/content/Catalog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetConsoleOutput(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto catalog = platform::Catalog::Parse(text, error);
  // A refusal always says why.
  if (!catalog && error.empty()) __builtin_trap();
  return 0;
}

// Feeds arbitrary bytes to the bridge's receive method, as a host message, on a headless game.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/HostRuntime.h"
#include "platform/base/Log.h"
#include "platform/embed/RecordingHostPlugin.h"

namespace {

// Kept for the whole process and never destroyed: libFuzzer leaves through exit(), after the
// engine's own statics may already be gone.
platform::RecordingHostPlugin* g_host = nullptr;
Quorvel::HostRuntime* g_runtime = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetConsoleOutput(false);
  auto host = std::make_shared<platform::RecordingHostPlugin>();
  g_host = host.get();
  std::string error;
  g_runtime = Quorvel::HostRuntime::Create(std::move(host), error).release();
  if (!g_runtime) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Quorvel::HostRuntime::Deliver(std::string(reinterpret_cast<const char*>(data), size));
  // The drain that delivers it, then a few frames for the work it starts.
  for (int i = 0; i < 4; ++i) g_runtime->Step(1.0 / 60.0);
  g_host->Clear();
  return 0;
}

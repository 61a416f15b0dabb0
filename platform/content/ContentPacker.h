#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Turns a source folder of assets into a catalog and bundles (the build's content step).
//
// The source folder holds manifest.json:
//   { "assets": [
//       { "key": "Config/GameTuningConfig", "type": "data", "class": "GameTuningConfig",
//         "file": "Config/GameTuningConfig.json", "labels": ["config"], "bundle": "config" },
//       { "key": "Audio/SfxUIPopUp", "type": "clip", "labels": ["audio"], "bundle": "audio",
//         "tone": { "frequency": 880, "to": 1320, "seconds": 0.12, "shape": "sine", "volume": 0.4 } } ] }
// "file" is relative to the source folder; a clip may give "tone" instead, synthesised here,
// so no binary sound has to be kept in the source. Output: {out}/catalog.json and
// {out}/bundles/{bundle}.bundle (stale bundle files there are removed).
struct PackOptions {
  // Put in front of each bundle's file name in the catalog: relative to the catalog's folder
  // by default, or a property form such as "{RemoteBaseUrl}/bundles/".
  std::string bundleLocationPrefix = "bundles/";
};

struct PackReport {
  bool ok = false;
  std::string error;  // names the manifest entry or file at fault
  std::size_t assets = 0;
  std::size_t bundles = 0;
  std::uint64_t bytes = 0;  // bundle bytes written
};

PackReport PackContent(const std::filesystem::path& source, const std::filesystem::path& out,
                       const PackOptions& options = {});

// A generated tone as 16-bit mono wav bytes.
struct ToneSpec {
  double frequency = 440;     // Hz at the start
  double endFrequency = 0;    // Hz at the end; 0 keeps the start frequency
  double seconds = 0.2;
  double volume = 0.5;        // peak, 0..1
  std::string shape = "sine"; // sine, square, triangle, noise
  int sampleRate = 22050;
};
std::vector<std::uint8_t> SynthesizeTone(const ToneSpec& tone, std::string& error);

}  // namespace platform

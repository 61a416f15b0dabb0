#include "platform/content/ContentPacker.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioDecoder.h"
#include "platform/content/Bundle.h"
#include "platform/content/Catalog.h"
#include "platform/content/ContentJson.h"
#include "platform/content/ContentLocation.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uintmax_t kMaxSourceFile = 64u << 20;

std::uint64_t Fnv(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (char c : text) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Stable per key, so a reference by guid survives a re-pack.
std::string GuidOf(const std::string& key) {
  return fmt::format("{:016x}{:016x}", Fnv(key, 1469598103934665603ull), Fnv("guid:" + key, 14695981039346656037ull));
}

bool ReadSource(const fs::path& path, std::vector<std::uint8_t>& out, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return error = fmt::format("'{}' is not a file", path.string()), false;
  auto size = fs::file_size(path, ec);
  if (ec || size > kMaxSourceFile) return error = fmt::format("'{}' is missing or too large", path.string()), false;
  std::ifstream in(path, std::ios::binary);
  out.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)))
    return error = fmt::format("'{}' could not be read", path.string()), false;
  return true;
}

bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) return error = fmt::format("'{}' could not be written", path.string()), false;
  return true;
}

bool ReadTone(const json& t, ToneSpec& tone, std::string& error) {
  if (!t.is_object()) return error = "\"tone\" must be an object", false;
  auto number = [&](const char* name, double& out) {
    auto it = t.find(name);
    if (it == t.end()) return true;
    if (!it->is_number()) return error = fmt::format("tone \"{}\" must be a number", name), false;
    out = it->get<double>();
    return true;
  };
  if (!number("frequency", tone.frequency) || !number("to", tone.endFrequency) || !number("seconds", tone.seconds) ||
      !number("volume", tone.volume))
    return false;
  if (auto it = t.find("shape"); it != t.end()) {
    if (!it->is_string()) return error = "tone \"shape\" must be a text", false;
    tone.shape = it->get<std::string>();
  }
  return true;
}

struct PackedAsset {
  std::string key, type, className, bundle, path;
  std::vector<std::string> labels;
};

}  // namespace

std::vector<std::uint8_t> SynthesizeTone(const ToneSpec& tone, std::string& error) {
  if (tone.seconds <= 0 || tone.seconds > 10 || tone.frequency <= 0 || tone.sampleRate < 8000 ||
      tone.sampleRate > 96000 || tone.volume < 0 || tone.volume > 1) {
    error = "tone needs 0 < seconds <= 10, a positive frequency and a volume in 0..1";
    return {};
  }
  const auto frames = static_cast<std::size_t>(tone.seconds * tone.sampleRate);
  const double end = tone.endFrequency > 0 ? tone.endFrequency : tone.frequency;
  const double attack = std::min(0.005, tone.seconds / 4);
  std::vector<float> samples(frames);
  double phase = 0;
  std::uint32_t noise = 22222;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / tone.sampleRate;
    const double f = tone.frequency + (end - tone.frequency) * (t / tone.seconds);
    phase += f / tone.sampleRate;
    phase -= std::floor(phase);
    double v = 0;
    if (tone.shape == "sine") {
      v = std::sin(phase * 2 * M_PI);
    } else if (tone.shape == "square") {
      v = phase < 0.5 ? 1 : -1;
    } else if (tone.shape == "triangle") {
      v = 4 * std::abs(phase - 0.5) - 1;
    } else if (tone.shape == "noise") {
      noise = noise * 1664525u + 1013904223u;
      v = static_cast<double>(noise >> 8) / static_cast<double>(1u << 23) - 1;
    } else {
      error = fmt::format("unknown tone shape '{}' (sine, square, triangle, noise)", tone.shape);
      return {};
    }
    // A short rise and a fall to silence, so the clip starts and ends without a click.
    const double envelope = std::min(1.0, t / attack) * (1 - t / tone.seconds);
    samples[i] = static_cast<float>(v * envelope * tone.volume);
  }
  auto clip = AudioClip::Create("tone", 1, tone.sampleRate, std::move(samples));
  return EncodeAudio(*clip, AudioFileFormat::Wav, error);
}

PackReport PackContent(const fs::path& source, const fs::path& out, const PackOptions& options) {
  PackReport report;
  auto fail = [&](std::string message) {
    report.ok = false;
    report.error = std::move(message);
    return report;
  };

  std::vector<std::uint8_t> manifestBytes;
  std::string error;
  if (!ReadSource(source / "manifest.json", manifestBytes, error)) return fail(error);
  json manifest;
  if (!ParseContentJson(AsText(manifestBytes), manifest, error)) return fail("manifest.json: " + error);
  auto root = manifest.is_object() ? manifest.find("assets") : manifest.end();
  if (!manifest.is_object() || root == manifest.end() || !root->is_array())
    return fail("manifest.json: expected {\"assets\": [...]}");
  // Further manifests in manifests/*.json (in name order) add their assets, so each part of
  // the content can keep its own list. Their files are named from the source root too.
  json merged = *root;
  {
    std::error_code ec;
    std::vector<fs::path> extra;
    for (const auto& e : fs::directory_iterator(source / "manifests", ec))
      if (e.is_regular_file() && e.path().extension() == ".json") extra.push_back(e.path());
    std::sort(extra.begin(), extra.end());
    for (const auto& path : extra) {
      const std::string name = "manifests/" + path.filename().string();
      std::vector<std::uint8_t> bytes;
      if (!ReadSource(source / "manifests" / path.filename(), bytes, error)) return fail(error);
      json more;
      if (!ParseContentJson(AsText(bytes), more, error)) return fail(name + ": " + error);
      auto items = more.is_object() ? more.find("assets") : more.end();
      if (!more.is_object() || items == more.end() || !items->is_array())
        return fail(name + ": expected {\"assets\": [...]}");
      for (auto& item : *items) merged.push_back(item);
    }
  }
  const json* list = &merged;

  std::vector<PackedAsset> assets;
  std::vector<std::string> bundleOrder;
  std::map<std::string, std::vector<Bundle::Entry>> bundleEntries;
  std::set<std::string> keys;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& a = (*list)[i];
    const std::string where = fmt::format("manifest.json: /assets/{}", i);
    if (!a.is_object()) return fail(where + ": expected an object");
    auto text = [&](const char* name, std::string& outText, bool required) {
      auto it = a.find(name);
      if (it == a.end()) return !required;
      if (!it->is_string() || (required && it->get_ref<const std::string&>().empty())) return false;
      outText = it->get<std::string>();
      return true;
    };
    PackedAsset asset;
    std::string file;
    if (!text("key", asset.key, true) || !text("type", asset.type, true) || !text("bundle", asset.bundle, true) ||
        !text("class", asset.className, false) || !text("file", file, false))
      return fail(where + ": needs the texts \"key\", \"type\" and \"bundle\" (and optionally \"file\", \"class\")");
    if (!keys.insert(asset.key).second) return fail(fmt::format("{}: key '{}' is listed twice", where, asset.key));
    if (!IsSafeBundleName(asset.bundle)) return fail(fmt::format("{}: bundle name '{}' is refused", where, asset.bundle));
    if (auto labels = a.find("labels"); labels != a.end()) {
      if (!labels->is_array()) return fail(where + ": \"labels\" must be a list of texts");
      for (const auto& l : *labels) {
        if (!l.is_string() || l.get_ref<const std::string&>().empty())
          return fail(where + ": \"labels\" must be a list of texts");
        asset.labels.push_back(l.get<std::string>());
      }
    }

    std::vector<std::uint8_t> bytes;
    if (auto tone = a.find("tone"); tone != a.end()) {
      if (asset.type != asset_kind::kClip) return fail(where + ": only a clip can be a tone");
      ToneSpec settings;
      if (!ReadTone(*tone, settings, error)) return fail(where + ": " + error);
      bytes = SynthesizeTone(settings, error);
      if (bytes.empty()) return fail(where + ": " + error);
      asset.path = "generated/" + asset.key + ".wav";
    } else {
      if (file.empty()) return fail(where + ": needs a \"file\" (or a \"tone\" for a clip)");
      const fs::path rel(file);
      if (rel.is_absolute() || file.find("..") != std::string::npos || file.find('\\') != std::string::npos)
        return fail(fmt::format("{}: file '{}' must lie inside the source folder", where, file));
      if (!ReadSource(source / rel, bytes, error)) return fail(where + ": " + error);
      asset.path = rel.generic_string();
    }

    // What the packer can check without the game's component types: that the bytes read.
    if (asset.type == asset_kind::kData || asset.type == asset_kind::kScene || asset.type == asset_kind::kTemplate) {
      json value;
      if (!ParseContentJson(AsText(bytes), value, error, {kMaxSourceFile, 128}))
        return fail(fmt::format("{}: {}: {}", where, asset.path, error));
      if (asset.type != asset_kind::kData && (!value.is_object() || !value.contains("objects")))
        return fail(fmt::format("{}: {}: a scene or template file needs \"objects\"", where, asset.path));
    } else if (asset.type == asset_kind::kClip) {
      if (!DecodeAudio(bytes, asset.key, error)) return fail(fmt::format("{}: {}: {}", where, asset.path, error));
    } else {
      return fail(fmt::format("{}: unknown type '{}' (data, clip, template, scene)", where, asset.type));
    }

    if (!bundleEntries.count(asset.bundle)) bundleOrder.push_back(asset.bundle);
    bundleEntries[asset.bundle].push_back(Bundle::Entry{asset.path, std::move(bytes)});
    assets.push_back(std::move(asset));
  }

  std::error_code ec;
  fs::create_directories(out / "bundles", ec);
  if (ec) return fail(fmt::format("'{}' could not be made: {}", (out / "bundles").string(), ec.message()));

  json catalogBundles = json::array();
  std::set<std::string> written;
  for (const auto& name : bundleOrder) {
    std::vector<std::uint8_t> bytes = Bundle::Write(bundleEntries[name]);
    const std::string fileName = name + ".bundle";
    if (!WriteFile(out / "bundles" / fileName, AsText(bytes), error)) return fail(error);
    written.insert(fileName);
    catalogBundles.push_back({{"name", name},
                              {"location", options.bundleLocationPrefix + fileName},
                              {"size", bytes.size()},
                              {"hash", ContentHash(bytes)}});
    report.bytes += bytes.size();
  }
  for (const auto& entry : fs::directory_iterator(out / "bundles", ec))
    if (entry.path().extension() == ".bundle" && !written.count(entry.path().filename().string()))
      fs::remove(entry.path(), ec);

  json catalogAssets = json::array();
  for (const auto& a : assets) {
    json entry = {{"key", a.key}, {"guid", GuidOf(a.key)}, {"type", a.type}};
    if (!a.className.empty()) entry["class"] = a.className;
    entry["labels"] = a.labels;
    entry["bundle"] = a.bundle;
    entry["path"] = a.path;
    catalogAssets.push_back(std::move(entry));
  }
  json catalog = {{"format", std::string(Catalog::kFormat)},
                  {"version", Catalog::kVersion},
                  {"bundles", std::move(catalogBundles)},
                  {"assets", std::move(catalogAssets)}};
  // The catalog goes last, so an interrupted pack never names bundles that are not there.
  if (!WriteFile(out / "catalog.json", catalog.dump(1, '\t'), error)) return fail(error);

  report.ok = true;
  report.assets = assets.size();
  report.bundles = bundleOrder.size();
  return report;
}

}  // namespace platform

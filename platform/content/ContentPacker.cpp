/*
 * Packs a source folder into bundle files and a catalog. PackContent runs the stages in order:
 * ReadManifests joins the manifest lists, CollectAssets reads and checks the entries and groups
 * their bytes by bundle, WriteBundles writes those groups, and the catalog is built from the
 * results. Nothing is written until every entry has passed, so a bad entry leaves the output
 * folder as it was. Failures travel up as false plus an error text, which callers prefix with the
 * place. SynthesizeTone supplies the bytes of clips that are described by settings instead of a
 * file.
 */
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

// 64 MiB for each manifest or asset file; a file of exactly this size still passes.
constexpr std::uintmax_t kMaxSourceFile = 64u << 20;

// Each byte is xored in before the multiply, and the cast keeps characters above 127 from being
// sign-extended. Catalog guids come from this, so changing a step changes every guid.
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
  // Two 64-bit hashes, each padded to 16 hex digits, make the 32 digits. Only the key goes in:
  // moving an asset to another file or bundle keeps its guid, renaming its key does not.
  return fmt::format("{:016x}{:016x}", Fnv(key, 1469598103934665603ull), Fnv("guid:" + key, 14695981039346656037ull));
}

bool ReadSource(const fs::path& path, std::vector<std::uint8_t>& out, std::string& error) {
  std::error_code ec;
  // The comma form assigns the error and then returns false; the same idiom is used throughout the
  // packer.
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

// Fields that are absent keep the ToneSpec defaults. Only the JSON types are checked here; ranges
// and the shape's name are left to SynthesizeTone.
bool ReadTone(const json& t, ToneSpec& tone, std::string& error) {
  if (!t.is_object()) return error = "\"tone\" must be an object", false;
  auto number = [&](const char* name, double& out) {
    auto it = t.find(name);
    if (it == t.end()) return true;
    if (!it->is_number()) return error = fmt::format("tone \"{}\" must be a number", name), false;
    out = it->get<double>();
    return true;
  };
  // The chain stops at the first bad field, so the error names that one. "to" in the manifest
  // fills endFrequency.
  if (!number("frequency", tone.frequency) || !number("to", tone.endFrequency) || !number("seconds", tone.seconds) ||
      !number("volume", tone.volume))
    return false;
  if (auto it = t.find("shape"); it != t.end()) {
    if (!it->is_string()) return error = "tone \"shape\" must be a text", false;
    tone.shape = it->get<std::string>();
  }
  return true;
}

// What the catalog will say about one asset. Its bytes are kept apart, in PackedBundles, under the
// same `path`.
struct PackedAsset {
  std::string key, type, className, bundle, path;
  std::vector<std::string> labels;
};

// The bundles being filled, in the order the manifest first names them.
struct PackedBundles {
  std::vector<std::string> order;
  std::map<std::string, std::vector<Bundle::Entry>> entries;

  void Add(const std::string& bundle, std::string path, std::vector<std::uint8_t> bytes) {
    // The map sorts by name, so `order` keeps the order of first use. The test must come before
    // entries[bundle], which creates the key.
    if (!entries.count(bundle)) order.push_back(bundle);
    entries[bundle].push_back(Bundle::Entry{std::move(path), std::move(bytes)});
  }
};

// The "assets" list of one manifest file, appended to `into`.
bool AppendManifest(const fs::path& path, const std::string& name, json& into, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadSource(path, bytes, error)) return false;
  json manifest;
  if (!ParseContentJson(AsText(bytes), manifest, error)) return error = name + ": " + error, false;
  // find is called only on an object; for another JSON value the end iterator stands in, and the
  // next test rejects it.
  auto items = manifest.is_object() ? manifest.find("assets") : manifest.end();
  if (!manifest.is_object() || items == manifest.end() || !items->is_array())
    return error = name + ": expected {\"assets\": [...]}", false;
  for (auto& item : *items) into.push_back(item);
  return true;
}

// manifest.json, then further manifests in manifests/*.json (in name order), so each part of
// the content can keep its own list. Their files are named from the source root too.
bool ReadManifests(const fs::path& source, json& list, std::string& error) {
  list = json::array();
  if (!AppendManifest(source / "manifest.json", "manifest.json", list, error)) return false;
  std::error_code ec;
  std::vector<fs::path> extra;
  // Without a manifests folder the iterator sets `ec` and equals the end, so the loop is skipped
  // and further manifests stay optional.
  for (const auto& e : fs::directory_iterator(source / "manifests", ec))
    if (e.is_regular_file() && e.path().extension() == ".json") extra.push_back(e.path());
  // Directory iteration has no fixed order. Sorting makes the joined list, and with it the bundle
  // and catalog order, repeatable.
  std::sort(extra.begin(), extra.end());
  for (const auto& path : extra) {
    const std::string name = "manifests/" + path.filename().string();
    if (!AppendManifest(source / "manifests" / path.filename(), name, list, error)) return false;
  }
  return true;
}

// The texts of one manifest entry: key (not among `keys` yet), type, bundle, and optionally
// class, file and labels.
bool ReadEntry(const json& a, std::set<std::string>& keys, PackedAsset& asset, std::string& file, std::string& error) {
  if (!a.is_object()) return error = "expected an object", false;
  // A required text must be present and not empty. An optional one may be missing or empty, but a
  // value of another type still fails.
  auto text = [&](const char* name, std::string& outText, bool required) {
    auto it = a.find(name);
    if (it == a.end()) return !required;
    if (!it->is_string() || (required && it->get_ref<const std::string&>().empty())) return false;
    outText = it->get<std::string>();
    return true;
  };
  if (!text("key", asset.key, true) || !text("type", asset.type, true) || !text("bundle", asset.bundle, true) ||
      !text("class", asset.className, false) || !text("file", file, false))
    return error = "needs the texts \"key\", \"type\" and \"bundle\" (and optionally \"file\", \"class\")", false;
  // The insert doubles as the duplicate test. `keys` spans the joined list, so a key repeated in
  // another manifest is caught too.
  if (!keys.insert(asset.key).second) return error = fmt::format("key '{}' is listed twice", asset.key), false;
  if (!IsSafeBundleName(asset.bundle)) return error = fmt::format("bundle name '{}' is refused", asset.bundle), false;
  auto labels = a.find("labels");
  if (labels == a.end()) return true;
  if (!labels->is_array()) return error = "\"labels\" must be a list of texts", false;
  for (const auto& l : *labels) {
    if (!l.is_string() || l.get_ref<const std::string&>().empty())
      return error = "\"labels\" must be a list of texts", false;
    asset.labels.push_back(l.get<std::string>());
  }
  return true;
}

// The entry's bytes: a synthesised tone, or its file, which must lie inside the source folder.
bool ReadEntryBytes(const json& a, const fs::path& source, const std::string& file, PackedAsset& asset,
                    std::vector<std::uint8_t>& bytes, std::string& error) {
  // "tone" is looked at first, so an entry that gives both "tone" and "file" uses the tone.
  if (auto tone = a.find("tone"); tone != a.end()) {
    if (asset.type != asset_kind::kClip) return error = "only a clip can be a tone", false;
    ToneSpec settings;
    if (!ReadTone(*tone, settings, error)) return false;
    bytes = SynthesizeTone(settings, error);
    // An empty result is how SynthesizeTone reports failure; `error` is already filled.
    if (bytes.empty()) return false;
    // No source file exists, so a bundle path is made from the key: "Audio/SfxUIPopUp" becomes
    // "generated/Audio/SfxUIPopUp.wav".
    asset.path = "generated/" + asset.key + ".wav";
    return true;
  }
  if (file.empty()) return error = "needs a \"file\" (or a \"tone\" for a clip)", false;
  const fs::path rel(file);
  // An absolute path would replace `source` when joined with "/". The ".." test works on the plain
  // text, so a name such as "a..b.json" is refused as well.
  if (rel.is_absolute() || file.find("..") != std::string::npos || file.find('\\') != std::string::npos)
    return error = fmt::format("file '{}' must lie inside the source folder", file), false;
  if (!ReadSource(source / rel, bytes, error)) return false;
  // The generic form uses forward slashes on every platform, so catalog paths do not depend on
  // where the pack was made.
  asset.path = rel.generic_string();
  return true;
}

// What the packer can check without the game's component types: that the bytes read.
bool CheckEntryBytes(const PackedAsset& asset, const std::vector<std::uint8_t>& bytes, std::string& error) {
  // Data may be any JSON value that parses, while scenes and templates must also be an object with
  // "objects".
  if (asset.type == asset_kind::kData || asset.type == asset_kind::kScene || asset.type == asset_kind::kTemplate) {
    json value;
    if (!ParseContentJson(AsText(bytes), value, error, {kMaxSourceFile, 128}))
      return error = fmt::format("{}: {}", asset.path, error), false;
    if (asset.type != asset_kind::kData && (!value.is_object() || !value.contains("objects")))
      return error = fmt::format("{}: a scene or template file needs \"objects\"", asset.path), false;
    return true;
  }
  if (asset.type == asset_kind::kClip) {
    // The decoded clip is dropped, as only success matters here. Synthesised tones pass through
    // this check too.
    if (!DecodeAudio(bytes, asset.key, error)) return error = fmt::format("{}: {}", asset.path, error), false;
    return true;
  }
  return error = fmt::format("unknown type '{}' (data, clip, template, scene)", asset.type), false;
}

// Every manifest entry read, checked and put in its bundle. The error names the entry.
bool CollectAssets(const json& list, const fs::path& source, std::vector<PackedAsset>& assets, PackedBundles& bundles,
                   std::string& error) {
  std::set<std::string> keys;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& a = list[i];
    const std::string where = fmt::format("manifest.json: /assets/{}", i);
    PackedAsset asset;
    std::string file;
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(a, keys, asset, file, error)) return error = where + ": " + error, false;
    if (!ReadEntryBytes(a, source, file, asset, bytes, error) || !CheckEntryBytes(asset, bytes, error))
      return error = where + ": " + error, false;
    // This must precede the next line, which moves `asset` and with it the bundle name and path
    // used here.
    bundles.Add(asset.bundle, asset.path, std::move(bytes));
    assets.push_back(std::move(asset));
  }
  return true;
}

// Writes {out}/bundles/{name}.bundle for every bundle and removes stale bundle files there.
// Returns the catalog's bundle list; `written` counts the bytes.
bool WriteBundles(const fs::path& out, PackedBundles& bundles, const PackOptions& options, json& catalogBundles,
                  std::uint64_t& written, std::string& error) {
  std::error_code ec;
  fs::create_directories(out / "bundles", ec);
  if (ec) return error = fmt::format("'{}' could not be made: {}", (out / "bundles").string(), ec.message()), false;
  catalogBundles = json::array();
  std::set<std::string> names;
  for (const auto& name : bundles.order) {
    std::vector<std::uint8_t> bytes = Bundle::Write(bundles.entries[name]);
    const std::string fileName = name + ".bundle";
    if (!WriteFile(out / "bundles" / fileName, AsText(bytes), error)) return false;
    names.insert(fileName);
    // Size and hash are taken from the finished bundle bytes, the same ones written to disk. With
    // the default prefix, bundle "audio" gets the location "bundles/audio.bundle".
    catalogBundles.push_back({{"name", name},
                              {"location", options.bundleLocationPrefix + fileName},
                              {"size", bytes.size()},
                              {"hash", ContentHash(bytes)}});
    written += bytes.size();
  }
  // Clean-up runs after all bundles are written and touches only .bundle files that this run did
  // not produce. An error here does not fail the pack.
  for (const auto& entry : fs::directory_iterator(out / "bundles", ec))
    if (entry.path().extension() == ".bundle" && !names.count(entry.path().filename().string()))
      fs::remove(entry.path(), ec);
  return true;
}

// "class" is left out when empty, but "labels" is always written, as an empty list if there are
// none.
json CatalogAssets(const std::vector<PackedAsset>& assets) {
  json list = json::array();
  for (const auto& a : assets) {
    json entry = {{"key", a.key}, {"guid", GuidOf(a.key)}, {"type", a.type}};
    if (!a.className.empty()) entry["class"] = a.className;
    entry["labels"] = a.labels;
    entry["bundle"] = a.bundle;
    entry["path"] = a.path;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

std::vector<std::uint8_t> SynthesizeTone(const ToneSpec& tone, std::string& error) {
  if (tone.seconds <= 0 || tone.seconds > 10 || tone.frequency <= 0 || tone.sampleRate < 8000 ||
      tone.sampleRate > 96000 || tone.volume < 0 || tone.volume > 1) {
    error = "tone needs 0 < seconds <= 10, a positive frequency and a volume in 0..1";
    return {};
  }
  // The default 0.2 seconds at 22050 samples per second gives 4410 frames.
  const auto frames = static_cast<std::size_t>(tone.seconds * tone.sampleRate);
  const double end = tone.endFrequency > 0 ? tone.endFrequency : tone.frequency;
  // The rise takes 5 ms, but at most a quarter of the tone: a clip of 0.01 seconds rises in
  // 0.0025.
  const double attack = std::min(0.005, tone.seconds / 4);
  std::vector<float> samples(frames);
  double phase = 0;
  // The fixed start value makes noise come out the same on each pack, so an unchanged source keeps
  // its bundle hash.
  std::uint32_t noise = 22222;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / tone.sampleRate;
    // The frequency moves linearly with time: from 880 to 1320 it is 1100 halfway through.
    const double f = tone.frequency + (end - tone.frequency) * (t / tone.seconds);
    // Phase is counted in cycles and summed sample by sample, which keeps the wave continuous
    // while the frequency changes. Dropping the whole cycles keeps it in 0..1 for the shapes
    // below.
    phase += f / tone.sampleRate;
    phase -= std::floor(phase);
    double v = 0;
    if (tone.shape == "sine") {
      v = std::sin(phase * 2 * M_PI);
    } else if (tone.shape == "square") {
      v = phase < 0.5 ? 1 : -1;
    } else if (tone.shape == "triangle") {
      // Runs from 1 at phase 0 through 0 at 0.25 to -1 at 0.5, and back up.
      v = 4 * std::abs(phase - 0.5) - 1;
    } else if (tone.shape == "noise") {
      noise = noise * 1664525u + 1013904223u;
      // The upper 24 bits, divided by 2^23, span 0 to just under 2; subtracting 1 centres them on
      // zero.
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
  json list;
  std::vector<PackedAsset> assets;
  PackedBundles bundles;
  json catalogBundles;
  std::string error;
  // Evaluation stops at the first stage that fails. WriteBundles adds to report.bytes as it goes,
  // so the count can be above zero in a failed report.
  if (!ReadManifests(source, list, error) || !CollectAssets(list, source, assets, bundles, error) ||
      !WriteBundles(out, bundles, options, catalogBundles, report.bytes, error)) {
    report.error = std::move(error);
    return report;
  }
  json catalog = {{"format", std::string(Catalog::kFormat)},
                  {"version", Catalog::kVersion},
                  {"bundles", std::move(catalogBundles)},
                  {"assets", CatalogAssets(assets)}};
  // The catalog goes last, so an interrupted pack never names bundles that are not there.
  if (!WriteFile(out / "catalog.json", catalog.dump(1, '\t'), error)) {
    report.error = std::move(error);
    return report;
  }
  report.ok = true;
  report.assets = assets.size();
  report.bundles = bundles.order.size();
  return report;
}

}  // namespace platform

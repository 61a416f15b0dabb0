/*
 * Turns the JSON of particle settings into their structs through tables that pair a key text with
 * a member. A settings record is checked for list size, copied, filled key by key, range checked
 * and then written back, so a failure at any step leaves the target alone. Members that are curves
 * go through the two curve codecs here, which also accept short forms. Error texts gain a prefix
 * at each level on the way out and end up as a path to the bad value.
 */
#include "platform/fx/ParticleFields.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/AnimationCurveField.h"

namespace platform {

namespace {

constexpr std::size_t kMaxCurveKeys = 1024;
constexpr std::size_t kMaxBursts = 256;

// Reads a JSON object into a settings struct, one known key at a time; unknown keys fail.
template <class S>
class ObjectFields {
 public:
  using Reader = std::function<bool(S&, const nlohmann::json&, FieldReader&, std::string&)>;

  // The member's type picks its codec at compile time, so a table entry needs a FieldCodec for
  // that type. Returns the table itself for chaining.
  template <class M>
  ObjectFields& Add(const char* name, M S::*member) {
    fields_.emplace_back(name, [member](S& s, const nlohmann::json& v, FieldReader& r, std::string& e) {
      return FieldCodec<M>::Read(v, s.*member, r, e);
    });
    return *this;
  }

  // Writes straight into out, so keys read before a failing one stay written; callers therefore
  // pass a scratch record. Keys left out are not touched.
  bool Read(const nlohmann::json& v, S& out, FieldReader& r, std::string& error) const {
    if (!v.is_object()) return error = "expected an object", false;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const Reader* read = nullptr;
      for (auto& [name, fn] : fields_)
        if (it.key() == name) read = &fn;
      if (!read) return error = "unknown field '" + it.key() + "'", false;
      // Prefixes build the path: startSize given as {"curve": [[0, 1], [2]]} fails with
      // "startSize: curve: [1] expected a key ...".
      if (!(*read)(out, it.value(), r, error)) return error = it.key() + ": " + error, false;
    }
    return true;
  }

 private:
  std::vector<std::pair<std::string, Reader>> fields_;
};

// Reads one curve key. [0.5, 1] gives time 0.5, value 1 and zero tangents; three numbers match
// neither array form and are refused. In the object form, fields left out keep what k already
// holds.
bool ReadKey(const nlohmann::json& v, Keyframe& k, std::string& error) {
  if (v.is_array() && (v.size() == 2 || v.size() == 4)) {
    float f[4] = {0, 0, 0, 0};
    if (!detail::ReadFloats(v, f, static_cast<int>(v.size()), error)) return false;
    k = Keyframe{f[0], f[1], f[2], f[3]};
    return true;
  }
  if (v.is_object()) {
    // The two arrays are matched by index, so their order must stay the same.
    float* slots[] = {&k.time, &k.value, &k.inTangent, &k.outTangent};
    const char* names[] = {"time", "value", "inTangent", "outTangent"};
    for (auto it = v.begin(); it != v.end(); ++it) {
      int found = -1;
      for (int i = 0; i < 4; ++i)
        if (it.key() == names[i]) found = i;
      if (found < 0) return error = "unknown key field '" + it.key() + "'", false;
      if (!it->is_number()) return error = it.key() + ": expected a number", false;
      *slots[found] = it->get<float>();
    }
    return true;
  }
  return error = "expected a key [time, value] or [time, value, inTangent, outTangent]", false;
}

}  // namespace

bool FieldCodec<AnimationCurve>::Read(const nlohmann::json& v, AnimationCurve& out, FieldReader&, std::string& error) {
  if (!v.is_array()) return error = "expected a list of keys", false;
  // Tested before the vector is sized, so an oversized list costs no allocation.
  if (v.size() > kMaxCurveKeys) return error = "too many keys", false;
  std::vector<Keyframe> keys(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!ReadKey(v[i], keys[i], error)) return error = "[" + std::to_string(i) + "] " + error, false;
  // Assigned after all keys have been read, so a bad key leaves the old curve in place.
  out = AnimationCurve(keys);
  return true;
}

// Must stand before the settings tables below: their Add calls use this codec, and a
// specialization has to be declared before its first use.
template <>
struct FieldCodec<MinMaxCurve> {
  static bool Read(const nlohmann::json& v, MinMaxCurve& out, FieldReader& r, std::string& error) {
    if (v.is_number()) {
      out = MinMaxCurve(v.get<float>());
      return true;
    }
    if (v.is_array()) {
      float f[2];
      // The codec's own message replaces the one from ReadFloats, because an array is just one of
      // three accepted forms.
      if (!detail::ReadFloats(v, f, 2, error)) return error = "expected a number, [min, max] or an object", false;
      out = MinMaxCurve::Range(f[0], f[1]);
      return true;
    }
    // Built on first use and shared by later reads.
    static const ObjectFields<MinMaxCurve> fields = [] {
      ObjectFields<MinMaxCurve> f;
      f.Add("mode", &MinMaxCurve::mode)
          .Add("constant", &MinMaxCurve::constant)
          .Add("constantMin", &MinMaxCurve::constantMin)
          .Add("constantMax", &MinMaxCurve::constantMax)
          .Add("multiplier", &MinMaxCurve::curveMultiplier)
          .Add("curve", &MinMaxCurve::curve)
          .Add("curveMin", &MinMaxCurve::curveMin);
      return f;
    }();
    // Starts from a default curve, not from out: unlike in the settings records, keys left out
    // fall back to defaults instead of keeping current values.
    MinMaxCurve c;
    if (!fields.Read(v, c, r, error)) return false;
    if (!v.contains("mode")) {
      // The mode follows from what is given.
      if (v.contains("curveMin")) c.mode = MinMaxCurve::Mode::TwoCurves;
      else if (v.contains("curve")) c.mode = MinMaxCurve::Mode::Curve;
      else if (v.contains("constantMin") || v.contains("constantMax")) c.mode = MinMaxCurve::Mode::TwoConstants;
    }
    out = std::move(c);
    return true;
  }
};

namespace {

// Each settings record's keys: its members' names.
template <class S>
ObjectFields<S> SettingsFields();

template <>
ObjectFields<Burst> SettingsFields() {
  ObjectFields<Burst> f;
  f.Add("time", &Burst::time).Add("count", &Burst::count);
  return f;
}

template <>
ObjectFields<MainModule> SettingsFields() {
  ObjectFields<MainModule> f;
  // The key texts are the file form. Renaming a member leaves them alone, while changing a text
  // makes existing files fail with an unknown field.
  f.Add("duration", &MainModule::duration)
      .Add("loop", &MainModule::loop)
      .Add("startLifetime", &MainModule::startLifetime)
      .Add("startSpeed", &MainModule::startSpeed)
      .Add("startSize", &MainModule::startSize)
      .Add("startRotation", &MainModule::startRotation)
      .Add("startColor", &MainModule::startColor)
      .Add("gravityModifier", &MainModule::gravityModifier)
      .Add("simulationSpeed", &MainModule::simulationSpeed)
      .Add("simulationSpace", &MainModule::simulationSpace)
      .Add("scalingMode", &MainModule::scalingMode)
      .Add("playOnAwake", &MainModule::playOnAwake)
      .Add("maxParticles", &MainModule::maxParticles);
  return f;
}

template <>
ObjectFields<EmissionModule> SettingsFields() {
  ObjectFields<EmissionModule> f;
  f.Add("enabled", &EmissionModule::enabled)
      .Add("rateOverTime", &EmissionModule::rateOverTime)
      .Add("bursts", &EmissionModule::bursts);
  return f;
}

template <>
ObjectFields<ShapeModule> SettingsFields() {
  ObjectFields<ShapeModule> f;
  f.Add("enabled", &ShapeModule::enabled)
      .Add("shape", &ShapeModule::shape)
      .Add("radius", &ShapeModule::radius)
      .Add("boxSize", &ShapeModule::boxSize)
      .Add("position", &ShapeModule::position);
  return f;
}

template <>
ObjectFields<ColorOverLifetimeModule> SettingsFields() {
  ObjectFields<ColorOverLifetimeModule> f;
  f.Add("enabled", &ColorOverLifetimeModule::enabled)
      .Add("from", &ColorOverLifetimeModule::from)
      .Add("to", &ColorOverLifetimeModule::to);
  return f;
}

template <>
ObjectFields<TextureSheetModule> SettingsFields() {
  ObjectFields<TextureSheetModule> f;
  f.Add("enabled", &TextureSheetModule::enabled)
      .Add("numTilesX", &TextureSheetModule::numTilesX)
      .Add("numTilesY", &TextureSheetModule::numTilesY)
      .Add("animation", &TextureSheetModule::animation)
      .Add("rowIndex", &TextureSheetModule::rowIndex)
      .Add("cycleCount", &TextureSheetModule::cycleCount)
      .Add("frameOverTime", &TextureSheetModule::frameOverTime);
  return f;
}

// Limits checked on the document before it is read: a burst list is refused before it is built.
template <class S>
bool CheckDocument(const nlohmann::json&, const S&, std::string&) {
  return true;
}
// Chosen over the template above for EmissionModule, as a plain function wins an equal match. 256
// bursts pass and 257 are refused; a value that is not a list is left to the field reader.
bool CheckDocument(const nlohmann::json& v, const EmissionModule&, std::string& error) {
  if (v.is_object() && v.contains("bursts") && v["bursts"].is_array() && v["bursts"].size() > kMaxBursts)
    return error = "bursts: too many", false;
  return true;
}

// Ranges the member types leave open, checked on the record as read.
template <class S>
bool CheckRecord(const S&, std::string&) {
  return true;
}
bool CheckRecord(const Burst& b, std::string& error) {
  // Both ends are included: 0 and 100000 pass, 100001 fails.
  if (b.count < 0 || b.count > 100000) return error = "count: expected 0..100000", false;
  return true;
}
bool CheckRecord(const MainModule& m, std::string& error) {
  if (m.maxParticles < 0 || m.maxParticles > 100000) return error = "maxParticles: expected 0..100000", false;
  if (m.duration < 0) return error = "duration: expected 0 or more", false;
  return true;
}
bool CheckRecord(const TextureSheetModule& m, std::string& error) {
  if (m.numTilesX < 1 || m.numTilesY < 1 || m.numTilesX > 1024 || m.numTilesY > 1024)
    return error = "numTilesX, numTilesY: expected 1..1024", false;
  return true;
}

}  // namespace

// Keys left out keep the record's current values; a failed read leaves the record as it was.
template <class S>
bool FieldCodec<S, std::enable_if_t<kParticleSettings<S>>>::Read(const nlohmann::json& v, S& out, FieldReader& r,
                                                                 std::string& error) {
  // One table for each settings type, built on that type's first read.
  static const ObjectFields<S> fields = SettingsFields<S>();
  if (!CheckDocument(v, out, error)) return false;
  // The copy is what lets keys left out keep their values. The range check then sees the merged
  // record, so {"duration": 2} also has the existing maxParticles checked.
  S read = out;
  if (!fields.Read(v, read, r, error) || !CheckRecord(read, error)) return false;
  out = std::move(read);
  return true;
}

// The header just declares Read, so other sources link against these instantiations. A new
// settings type needs a line here, a table above and an entry in kParticleSettings.
template struct FieldCodec<Burst>;
template struct FieldCodec<MainModule>;
template struct FieldCodec<EmissionModule>;
template struct FieldCodec<ShapeModule>;
template struct FieldCodec<ColorOverLifetimeModule>;
template struct FieldCodec<TextureSheetModule>;

}  // namespace platform

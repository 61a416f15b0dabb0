/*
 * Turns the JSON of a theme's scene wiring into its structs and remaps the object references
 * inside them. ReadRecord walks the keys of one object and hands each to a callback, which tries
 * the known fields in turn through Read; nested records and lists go through their own FieldCodec.
 * Keys that are absent leave the struct's default in place. Remap is a separate pass over the
 * references of a record.
 */
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "playspace/DragRegionPolygon.h"
#include "playspace/DropZone.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/themes/ThemeSceneAssignment.h"
#include "platform/scene/ComponentRegistry.h"

// Scene-file readers of the theme wiring records. Each record is a JSON object whose keys are
// the record's field names; an unknown key fails the file, like an unknown component field.

namespace Quorvel::Engine::Themes::detail {

// The callback returns the same codes as Read below. Reading stops at the first failure, and
// fields read before it keep their new values.
template <class F>
bool ReadRecord(const nlohmann::json& v, std::string& error, F&& field) {
  // The assignment binds tighter than the comma, so this sets the error and returns false.
  if (!v.is_object()) return error = "expected an object", false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    int known = field(it.key(), it.value());
    // Puts the key in front of the message, so a nested failure builds up its path from the inside
    // out: a bad theme value ends as "/themeAsset: expected a theme name".
    if (known < 0) return error = "/" + it.key() + ": " + error, false;
    if (known == 0) return error = "unknown field '" + it.key() + "'", false;
  }
  return true;
}

// 1 read, 0 not this field, -1 failed.
template <class T>
int Read(const std::string& key, const char* name, const nlohmann::json& v, T& out, platform::FieldReader& r,
         std::string& error) {
  if (key != name) return 0;
  return platform::FieldCodec<T>::Read(v, out, r, error) ? 1 : -1;
}

}  // namespace Quorvel::Engine::Themes::detail

// A theme is named by its asset name, its identity.
template <>
struct platform::FieldCodec<std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>> {
  // Each read makes a new asset object, so two records naming the same theme hold different
  // pointers and have to be compared by name. Null clears the theme.
  static bool Read(const nlohmann::json& v, std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& out,
                   FieldReader&, std::string& error) {
    if (v.is_null()) return out.reset(), true;
    if (!v.is_string()) return error = "expected a theme name", false;
    out = std::make_shared<const Quorvel::Engine::Themes::WorldThemeAsset>(v.get<std::string>());
    return true;
  }
};

template <>
struct platform::FieldCodec<Quorvel::Engine::Themes::DropZoneLayoutSceneEntry> {
  using T = Quorvel::Engine::Themes::DropZoneLayoutSceneEntry;
  // The using declaration hides this struct's own Read inside the body, so the short calls reach
  // the helper that matches a key to a field.
  static bool Read(const nlohmann::json& v, T& out, FieldReader& r, std::string& e) {
    using Quorvel::Engine::Themes::detail::Read;
    return Quorvel::Engine::Themes::detail::ReadRecord(v, e, [&](const std::string& k, const nlohmann::json& x) {
      // Both 1 and -1 are nonzero and end the chain; only 0, a different key, moves on to the next
      // field. The last Read's 0 therefore means that no field matched.
      if (int n = Read(k, "layoutType", x, out.layoutType, r, e)) return n;
      if (int n = Read(k, "customCount", x, out.customCount, r, e)) return n;
      return Read(k, "dropZones", x, out.dropZones, r, e);
    });
  }
  // The zones are the only references here; the type and count need no remapping.
  static void Remap(T& t, const RefRemap& m) { FieldCodec<decltype(t.dropZones)>::Remap(t.dropZones, m); }
};

template <>
struct platform::FieldCodec<Quorvel::Engine::Themes::DragRegionLayoutSceneEntry> {
  using T = Quorvel::Engine::Themes::DragRegionLayoutSceneEntry;
  static bool Read(const nlohmann::json& v, T& out, FieldReader& r, std::string& e) {
    using Quorvel::Engine::Themes::detail::Read;
    return Quorvel::Engine::Themes::detail::ReadRecord(v, e, [&](const std::string& k, const nlohmann::json& x) {
      if (int n = Read(k, "layoutType", x, out.layoutType, r, e)) return n;
      if (int n = Read(k, "customCount", x, out.customCount, r, e)) return n;
      return Read(k, "dragRegionProvider", x, out.dragRegionProvider, r, e);
    });
  }
  static void Remap(T& t, const RefRemap& m) { m.Apply(t.dragRegionProvider); }
};

template <>
struct platform::FieldCodec<Quorvel::Engine::Themes::ThemeSceneAssignment> {
  using T = Quorvel::Engine::Themes::ThemeSceneAssignment;
  // A field added to ThemeSceneAssignment needs a line here, or its key is rejected as unknown. If
  // it holds references it also needs one in Remap.
  static bool Read(const nlohmann::json& v, T& out, FieldReader& r, std::string& e) {
    using Quorvel::Engine::Themes::detail::Read;
    return Quorvel::Engine::Themes::detail::ReadRecord(v, e, [&](const std::string& k, const nlohmann::json& x) {
      if (int n = Read(k, "themeAsset", x, out.themeAsset, r, e)) return n;
      if (int n = Read(k, "environmentRoot", x, out.environmentRoot, r, e)) return n;
      if (int n = Read(k, "spawnProvider", x, out.spawnProvider, r, e)) return n;
      if (int n = Read(k, "dropZoneLayouts", x, out.dropZoneLayouts, r, e)) return n;
      if (int n = Read(k, "outOfBoundsTriggers", x, out.outOfBoundsTriggers, r, e)) return n;
      if (int n = Read(k, "outOfBoundsManager", x, out.outOfBoundsManager, r, e)) return n;
      if (int n = Read(k, "autoCreateOutOfBoundsManager", x, out.autoCreateOutOfBoundsManager, r, e)) return n;
      if (int n = Read(k, "dragRegionProvider", x, out.dragRegionProvider, r, e)) return n;
      if (int n = Read(k, "dragRegionLayouts", x, out.dragRegionLayouts, r, e)) return n;
      return Read(k, "ambientColor", x, out.ambientColor, r, e);
    });
  }
  // Covers every reference in the record, including those nested in the two layout lists. The
  // theme asset is left out because it is identified by name, not by a scene reference.
  static void Remap(T& t, const RefRemap& m) {
    m.Apply(t.environmentRoot);
    m.Apply(t.spawnProvider);
    FieldCodec<decltype(t.dropZoneLayouts)>::Remap(t.dropZoneLayouts, m);
    FieldCodec<decltype(t.outOfBoundsTriggers)>::Remap(t.outOfBoundsTriggers, m);
    m.Apply(t.outOfBoundsManager);
    m.Apply(t.dragRegionProvider);
    FieldCodec<decltype(t.dragRegionLayouts)>::Remap(t.dragRegionLayouts, m);
  }
};

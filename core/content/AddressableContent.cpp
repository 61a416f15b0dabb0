/*
 * Holds the activity's published content in four shared static records and looks it up by name or
 * index. The static lookups clear the caller's output and then ask the matching record, so a miss
 * never leaves an older value behind. Clips are found through the slot table that also describes
 * the catalog, templates and themes through maps keyed by their own names.
 */
#include "core/content/AddressableContent.h"

#include <algorithm>

#include "core/content/ContentCatalog.h"

namespace Quorvel::Content {

std::shared_ptr<AudioContent> AddressableContent::Audio;
std::shared_ptr<AddressableContent::PrefabContent> AddressableContent::Prefabs;
std::shared_ptr<AddressableContent::ThemeContent> AddressableContent::Themes;
std::shared_ptr<AddressableContent::VfxContent> AddressableContent::Vfx;

Config::AudioClipPtr AudioContent::GetCountingVoClip(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= CountingVoClips.size()) return nullptr;
  return CountingVoClips[static_cast<std::size_t>(index)];
}

Config::AudioClipPtr AudioContent::GetClipByName(std::string_view propertyName) const {
  for (const auto& slot : AudioClipSlots())
    if (slot.property == propertyName) return this->*slot.clip;
  return nullptr;
}

void AddressableContent::PrefabContent::Register(const Config::ObjectTemplate& prefab) {
  if (!prefab) return;
  prefabs_.insert_or_assign(prefab->Name(), prefab);
  // Keeps registration order without listing a template twice. One replaced by name in the map
  // stays in this list.
  if (std::find(all_.begin(), all_.end(), prefab) == all_.end()) all_.push_back(prefab);
}

void AddressableContent::PrefabContent::Clear() {
  prefabs_.clear();
  all_.clear();
}

bool AddressableContent::PrefabContent::TryGet(std::string_view key, Config::ObjectTemplate& out) const {
  out.Reset();
  if (key.empty()) return false;
  auto it = prefabs_.find(key);
  // Register refuses null templates, but the handles are weak, so a stored one can become null
  // later.
  if (it == prefabs_.end() || !it->second) return false;
  out = it->second;
  return true;
}

void AddressableContent::ThemeContent::Register(const ThemePtr& theme) {
  if (!theme) return;
  themes_.insert_or_assign(theme->Name(), theme);
}

void AddressableContent::ThemeContent::Clear() { themes_.clear(); }

bool AddressableContent::ThemeContent::TryGet(std::string_view key, ThemePtr& out) const {
  out.reset();
  if (key.empty()) return false;
  auto it = themes_.find(key);
  if (it == themes_.end()) return false;
  out = it->second;
  return true;
}

bool AddressableContent::TryGetPrefab(std::string_view key, Config::ObjectTemplate& out) {
  // Cleared here as well, because TryGet does not run while Prefabs is null.
  out.Reset();
  return Prefabs && Prefabs->TryGet(key, out);
}

bool AddressableContent::TryGetTheme(std::string_view key, ThemeContent::ThemePtr& out) {
  out.reset();
  return Themes && Themes->TryGet(key, out);
}

}  // namespace Quorvel::Content

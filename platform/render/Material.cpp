/*
 * Gives property names small integer ids through one mutex-guarded table shared by the whole
 * process, and sets up new materials with a white main colour.
 */
#include "platform/render/Material.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {
struct PropertyTable {
  std::mutex mutex;  // ids may be looked up from loader threads
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};
PropertyTable& Table() {
  static PropertyTable t;
  return t;
}
}  // namespace

int PropertyId(std::string_view name) {
  PropertyTable& t = Table();
  std::lock_guard lock(t.mutex);
  // A new name takes the current count as its id, so the first gets 0 and ids index names
  // directly; a known name keeps its id.
  auto [it, added] = t.ids.try_emplace(std::string(name), static_cast<int>(t.names.size()));
  if (added) t.names.emplace_back(name);
  return it->second;
}

std::string PropertyName(int id) {
  PropertyTable& t = Table();
  std::lock_guard lock(t.mutex);
  return (id >= 0 && static_cast<std::size_t>(id) < t.names.size()) ? t.names[static_cast<std::size_t>(id)] : "";
}

int Material::MainColorId() {
  static const int id = PropertyId(kMainColor);
  return id;
}

Material::Material(std::string name, std::string shaderName) : name_(std::move(name)), shader_(std::move(shaderName)) {
  SetColor(Color::kWhite);
}

}  // namespace platform

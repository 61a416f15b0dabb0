/*
 * Finds component types and their methods by name in one process-wide table, and holds helpers
 * shared by the JSON field readers. A named call goes from the component's TypeName() to its type
 * entry and from there to the method. An unknown name gives null, which CallMethodByName turns
 * into an error line and false.
 */
#include "platform/scene/ComponentRegistry.h"

#include <cctype>

#include "platform/base/Log.h"

namespace platform {

namespace detail {

// Entries are written as they are checked: [1, "a", 3] with n = 3 sets out[0] to 1 before it
// fails. The caller provides room for n floats.
bool ReadFloats(const nlohmann::json& v, float* out, int n, std::string& error) {
  if (!v.is_array() || static_cast<int>(v.size()) != n) {
    error = "expected a list of " + std::to_string(n) + " numbers";
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!v[i].is_number()) {
      error = "expected a list of " + std::to_string(n) + " numbers";
      return false;
    }
    out[i] = v[i].get<float>();
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values other than EOF, hence the casts.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace detail

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry r;
  return r;
}

// The pointer stays valid while other types are added, since unordered_map does not move its
// elements.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : &it->second;
}

const std::function<void(Component&)>* ComponentRegistry::FindMethod(std::string_view type,
                                                                      std::string_view method) const {
  const ComponentType* t = Find(type);
  if (!t) return nullptr;
  auto it = t->methods.find(std::string(method));
  return it == t->methods.end() ? nullptr : &it->second;
}

bool CallMethodByName(Component& component, std::string_view method) {
  const auto* call = ComponentRegistry::Instance().FindMethod(component.TypeName(), method);
  if (!call) {
    Log::Error("Trying to call method: {}.{} couldn't be called.", component.TypeName(), method);
    return false;
  }
  (*call)(component);
  return true;
}

}  // namespace platform

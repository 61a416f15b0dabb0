#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform {

// What a field reader needs from the file being read (scene or template files).
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  // A reference to an object of the same file; assigned once every object of the file exists.
  // The assign callback gets null for a value that names no object (an error is recorded).
  virtual void DeferObjectReference(const nlohmann::json& value, std::function<void(SceneObject*)> assign) = 0;
};

// Names of an enumeration's values, for fields read by name (any case) or by number.
template <class E>
struct EnumTable {
  static inline std::vector<std::pair<std::string, E>> entries;
};

// The names an enumeration declares in its own header for the JSON binder (JsonBinder.h); scene
// fields of such an enumeration read those names, so they are written down once. Other
// enumerations read the table their component's Register gives to RegisterEnum.
template <class E>
struct JsonEnumNames;

// Reads one field type from JSON. Specialise for further field types.
template <class T, class = void>
struct FieldCodec;

namespace detail {
bool ReadFloats(const nlohmann::json& v, float* out, int n, std::string& error);
bool EqualsNoCase(std::string_view a, std::string_view b);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static bool Read(const nlohmann::json& v, bool& out, FieldReader&, std::string& error) {
    if (!v.is_boolean()) return error = "expected true or false", false;
    out = v.get<bool>();
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const nlohmann::json& v, T& out, FieldReader&, std::string& error) {
    if (!v.is_number()) return error = "expected a number", false;
    if constexpr (std::is_integral_v<T>) {
      if (!v.is_number_integer()) return error = "expected a whole number", false;
      auto i = v.get<long long>();
      if (i < static_cast<long long>(std::numeric_limits<T>::min()) ||
          i > static_cast<long long>(std::numeric_limits<T>::max()))
        return error = "number out of range", false;
      out = static_cast<T>(i);
    } else {
      out = v.get<T>();
    }
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const nlohmann::json& v, std::string& out, FieldReader&, std::string& error) {
    if (!v.is_string()) return error = "expected a text", false;
    out = v.get<std::string>();
    return true;
  }
};

template <>
struct FieldCodec<Vec2> {
  static bool Read(const nlohmann::json& v, Vec2& out, FieldReader&, std::string& e) {
    return detail::ReadFloats(v, &out.x, 2, e);
  }
};
template <>
struct FieldCodec<Vec3> {
  static bool Read(const nlohmann::json& v, Vec3& out, FieldReader&, std::string& e) {
    return detail::ReadFloats(v, &out.x, 3, e);
  }
};
template <>
struct FieldCodec<Vec4> {
  static bool Read(const nlohmann::json& v, Vec4& out, FieldReader&, std::string& e) {
    return detail::ReadFloats(v, &out.x, 4, e);
  }
};
template <>
struct FieldCodec<Color> {
  static bool Read(const nlohmann::json& v, Color& out, FieldReader&, std::string& e) {
    float f[4] = {1, 1, 1, 1};
    if (v.is_array() && v.size() == 3) {
      if (!detail::ReadFloats(v, f, 3, e)) return false;
    } else if (!detail::ReadFloats(v, f, 4, e)) {
      return false;
    }
    out = Color{f[0], f[1], f[2], f[3]};
    return true;
  }
};
// Rotations are written as Euler angles in degrees: [x, y, z].
template <>
struct FieldCodec<Quat> {
  static bool Read(const nlohmann::json& v, Quat& out, FieldReader&, std::string& e) {
    float f[3];
    if (!detail::ReadFloats(v, f, 3, e)) return false;
    out = Euler(f[0], f[1], f[2]);
    return true;
  }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const nlohmann::json& v, E& out, FieldReader&, std::string& error) {
    if constexpr (requires { JsonEnumNames<E>::entries; }) {
      if (Match(JsonEnumNames<E>::entries, v, out)) return true;
    } else if (Match(EnumTable<E>::entries, v, out)) {
      return true;
    }
    return error = "unknown value " + v.dump(), false;
  }

 private:
  template <class Entries>
  static bool Match(const Entries& entries, const nlohmann::json& v, E& out) {
    for (auto& [name, value] : entries) {
      if ((v.is_string() && detail::EqualsNoCase(v.get_ref<const std::string&>(), name)) ||
          (v.is_number_integer() && v.get<long long>() == static_cast<long long>(value))) {
        out = value;
        return true;
      }
    }
    return false;
  }
};

template <class T, class = void>
struct HasRemap : std::false_type {};
template <class T>
struct HasRemap<T, std::void_t<decltype(FieldCodec<T>::Remap(std::declval<T&>(), std::declval<const RefRemap&>()))>>
    : std::true_type {};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool Read(const nlohmann::json& v, std::vector<T>& out, FieldReader& r, std::string& error) {
    if (!v.is_array()) return error = "expected a list", false;
    out.clear();
    out.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        if (!FieldCodec<bool>::Read(v[i], b, r, error)) return error = fmt::format("[{}] {}", i, error), false;
        out[i] = b;
      } else {
        if (!FieldCodec<T>::Read(v[i], out[i], r, error)) return error = fmt::format("[{}] {}", i, error), false;
      }
    }
    return true;
  }
  static void Remap(std::vector<T>& list, const RefRemap& m)
    requires HasRemap<T>::value
  {
    for (auto& x : list) FieldCodec<T>::Remap(x, m);
  }
};

// References to objects and components of the same file.
template <class T>
struct FieldCodec<Ref<T>> {
  static bool Read(const nlohmann::json& v, Ref<T>& out, FieldReader& r, std::string&) {
    out.Reset();
    if (v.is_null()) return true;
    r.DeferObjectReference(v, [&out](SceneObject* o) {
      if (!o) return;
      if constexpr (std::is_same_v<T, SceneObject>)
        out = Ref<T>(o);
      else
        out = Ref<T>(o->GetComponent<T>());
    });
    return true;
  }
  static void Remap(Ref<T>& ref, const RefRemap& m) { m.Apply(ref); }
};


struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const nlohmann::json&, FieldReader&, std::string& error)> read;
  std::function<void(Component&, const RefRemap&)> remap;  // set for reference fields
};

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::unordered_map<std::string, std::function<void(Component&)>> methods;
  const FieldInfo* FindField(std::string_view field) const;
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& t) : type_(&t) {}

  template <class M>
  ComponentTypeBuilder& Field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](Component& c, const nlohmann::json& v, FieldReader& r, std::string& e) {
      return FieldCodec<M>::Read(v, static_cast<T&>(c).*member, r, e);
    };
    if constexpr (HasRemap<M>::value)
      f.remap = [member](Component& c, const RefRemap& m) { FieldCodec<M>::Remap(static_cast<T&>(c).*member, m); };
    type_->fields.push_back(std::move(f));
    return *this;
  }
  // A method callable by name (delayed calls, animation events).
  ComponentTypeBuilder& Method(std::string name, void (T::*method)()) {
    type_->methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }
  // Binds what a base class binds in its `static void BindFields(ComponentTypeBuilder<Base>&)`,
  // so a field shared by several types is named once, beside the class that declares it.
  template <class Base>
  ComponentTypeBuilder& Inherit() {
    static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
    ComponentTypeBuilder<Base> base(*type_);
    Base::BindFields(base);
    return *this;
  }

 private:
  ComponentType* type_;
};

// Each component type registers its name, its serialised fields and its named methods once, in
// its own `static void Register()` beside its code; the same registration reads scenes,
// templates and test fixtures. A subsystem's list calls its types' Register functions:
// registration is explicit, because self-registering statics are dropped from static libraries.
class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  // Registering a name again replaces the earlier entry.
  template <class T>
  ComponentTypeBuilder<T> Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto& t = types_[name];
    t = ComponentType{};
    t.name = std::move(name);
    if constexpr (std::is_default_constructible_v<T>) t.create = [] { return std::make_unique<T>(); };
    return ComponentTypeBuilder<T>(t);
  }
  template <class E>
  static void RegisterEnum(std::vector<std::pair<std::string, E>> entries) {
    EnumTable<E>::entries = std::move(entries);
  }

  const ComponentType* Find(std::string_view name) const;
  const std::function<void(Component&)>* FindMethod(std::string_view type, std::string_view method) const;

 private:
  std::unordered_map<std::string, ComponentType> types_;
};

// Calls a registered method of a component by name; false (and an error line) when unknown.
bool CallMethodByName(Component& component, std::string_view method);

}  // namespace platform

#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

// Binds JSON text to plain records with the lenient reader settings that level documents are
// written against:
//  - keys match a field of exactly their name, or else one whose name differs only in case;
//    keys no field declares are ignored;
//  - a missing key, and a value equal to its type's default (0, false, null), leave the
//    record's own default in place;
//  - std::optional<int/bool/...> fields default to null, so an explicit 0 or false is read;
//  - enumerations read a name in any case, or the number of a defined enumerator; anything
//    else leaves the default;
//  - a number or boolean in a text field reads as its JSON text; an object or array fails;
//  - a fraction, a text, a boolean or null in a plain integer field fails, as does a number
//    out of the field's range.
// A failure fails the whole document with a message that names the path of the bad value.
// Nothing throws, nesting depth is limited, and no state is shared: safe on any thread.
namespace platform {

using JsonValue = nlohmann::json;

inline constexpr int kJsonMaxDepth = 64;

// Parses the text into a value. False, with a message, for malformed text (invalid escapes and
// ill-formed UTF-8 included), numbers too large for a double, or nesting deeper than maxDepth.
// A key given twice keeps its last value.
bool ParseJson(std::string_view text, JsonValue& out, std::string& error, int maxDepth = kJsonMaxDepth);

// The member of an object for a property name: the exact name wins, else the first that differs
// only in case; null when there is none.
const JsonValue* FindMemberIgnoreCase(const JsonValue& object, std::string_view name);

// Describe a record by specialising JsonSchema:
//   template <> struct platform::JsonSchema<Item> {
//     static void Describe(platform::JsonFields<Item>& f) { f.Field("key", &Item::key); }
//   };
template <class T>
struct JsonSchema;

// Names of an enumeration for the binder:
//   template <> struct platform::JsonEnumNames<Kind> {
//     static constexpr std::pair<std::string_view, Kind> entries[] = {{"A", Kind::A}, ...};
//   };
template <class E>
struct JsonEnumNames;

template <class T>
struct JsonRead {
  bool ok = false;         // false: the document could not be read, `error` says why
  std::optional<T> value;  // none for the JSON null
  std::string error;
};

namespace detail {

enum class JsonOutcome { Value, Keep, Fail };

// Failure text and the path of the bad value, built while unwinding.
struct JsonBindContext {
  std::string error;
  std::string path;
  JsonOutcome Fail(std::string message) {
    error = std::move(message);
    return JsonOutcome::Fail;
  }
  void Prefix(std::string_view segment) { path.insert(0, segment); }
};

std::string JsonKindName(const JsonValue& v);
std::string JsonShortText(const JsonValue& v);
bool JsonEqualsIgnoreCase(std::string_view a, std::string_view b);
std::optional<long long> JsonParseDecimal(std::string_view text);

template <class T, class = void>
struct IsJsonRecord : std::false_type {};
template <class T>
struct IsJsonRecord<T, std::void_t<decltype(JsonSchema<T>::Describe)>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct JsonCodec;

// One value of type T, without the default-skipping of fields. Keep leaves `out` untouched.
template <class T>
JsonOutcome ReadJsonValue(const JsonValue& v, T& out, JsonBindContext& c) {
  return JsonCodec<T>::Read(v, out, c);
}

}  // namespace detail

// The fields of one record type, built once per type.
template <class T>
class JsonFields {
 public:
  template <class M>
  JsonFields& Field(std::string_view key, M T::*member) {
    entries_.push_back(Entry{std::string(key), [member](T& record, const JsonValue& v, detail::JsonBindContext& c) {
                               M value{};
                               switch (detail::JsonCodec<M>::Read(v, value, c)) {
                                 case detail::JsonOutcome::Fail:
                                   return false;
                                 case detail::JsonOutcome::Keep:
                                   return true;
                                 case detail::JsonOutcome::Value:
                                   break;
                               }
                               // A value equal to its type's default leaves the record's own default.
                               if (!detail::JsonCodec<M>::IsTypeDefault(value)) record.*member = std::move(value);
                               return true;
                             }});
    return *this;
  }

  // Applies the object's keys to the record; false (with the context's error) on a failure.
  bool Bind(const JsonValue& object, T& record, detail::JsonBindContext& c) const {
    // Exact names win over case-insensitive matches; among several case variants of one name
    // the first in the value's key order wins.
    const std::size_t n = entries_.size();
    std::vector<const std::string*> keys(n, nullptr);
    std::vector<const JsonValue*> values(n, nullptr);
    std::vector<bool> exact(n, false);
    for (auto it = object.begin(); it != object.end(); ++it) {
      const std::string& key = it.key();
      std::size_t found = n;
      bool isExact = false;
      for (std::size_t i = 0; i < n && found == n; ++i)
        if (entries_[i].key == key) found = i, isExact = true;
      for (std::size_t i = 0; i < n && found == n; ++i)
        if (detail::JsonEqualsIgnoreCase(entries_[i].key, key)) found = i;
      if (found == n || exact[found] || (!isExact && values[found])) continue;
      keys[found] = &key;
      values[found] = &it.value();
      exact[found] = isExact;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!values[i]) continue;
      if (!entries_[i].read(record, *values[i], c)) {
        c.Prefix(c.path.empty() || c.path.front() == '[' ? *keys[i] : *keys[i] + ".");
        return false;
      }
    }
    return true;
  }

 private:
  struct Entry {
    std::string key;
    std::function<bool(T&, const JsonValue&, detail::JsonBindContext&)> read;
  };
  std::vector<Entry> entries_;
};

namespace detail {

template <class T>
const JsonFields<T>& FieldsOf() {
  // Built once, thread-safely, and only read afterwards.
  static const JsonFields<T> fields = [] {
    JsonFields<T> f;
    JsonSchema<T>::Describe(f);
    return f;
  }();
  return fields;
}

template <>
struct JsonCodec<bool> {
  static JsonOutcome Read(const JsonValue& v, bool& out, JsonBindContext& c) {
    if (!v.is_boolean()) return c.Fail("Cannot read " + JsonKindName(v) + " " + JsonShortText(v) + " as a boolean.");
    out = v.get<bool>();
    return JsonOutcome::Value;
  }
  static bool IsTypeDefault(bool b) { return !b; }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct JsonCodec<T> {
  static JsonOutcome Read(const JsonValue& v, T& out, JsonBindContext& c) {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return OutOfRange(v, c);
      out = static_cast<T>(u);
      return JsonOutcome::Value;
    }
    if (v.is_number_integer()) {
      auto i = v.get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
          return OutOfRange(v, c);
      } else {
        if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return OutOfRange(v, c);
      }
      out = static_cast<T>(i);
      return JsonOutcome::Value;
    }
    if (v.is_number_float()) return c.Fail("Input " + JsonShortText(v) + " is not a valid integer.");
    return c.Fail("Cannot read " + JsonKindName(v) + " " + JsonShortText(v) + " as an integer.");
  }
  static bool IsTypeDefault(T x) { return x == 0; }

 private:
  static JsonOutcome OutOfRange(const JsonValue& v, JsonBindContext& c) {
    return c.Fail("Value " + JsonShortText(v) + " is too large or too small for the integer.");
  }
};

template <class T>
  requires std::is_floating_point_v<T>
struct JsonCodec<T> {
  static JsonOutcome Read(const JsonValue& v, T& out, JsonBindContext& c) {
    if (!v.is_number()) return c.Fail("Cannot read " + JsonKindName(v) + " " + JsonShortText(v) + " as a number.");
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
      return c.Fail("Value " + JsonShortText(v) + " is too large or too small for the number.");
    out = static_cast<T>(d);
    return JsonOutcome::Value;
  }
  static bool IsTypeDefault(T x) { return x == 0; }
};

template <>
struct JsonCodec<std::string> {
  static JsonOutcome Read(const JsonValue& v, std::string& out, JsonBindContext& c) {
    if (v.is_null()) return JsonOutcome::Keep;  // null is a text's default
    if (v.is_string()) {
      out = v.get_ref<const std::string&>();
      return JsonOutcome::Value;
    }
    if (v.is_number() || v.is_boolean()) {
      out = v.dump();
      return JsonOutcome::Value;
    }
    return c.Fail("Cannot read " + JsonKindName(v) + " as a text.");
  }
  static bool IsTypeDefault(const std::string&) { return false; }  // only null is, and null keeps
};

template <class E>
  requires std::is_enum_v<E>
struct JsonCodec<E> {
  static JsonOutcome Read(const JsonValue& v, E& out, JsonBindContext&) {
    std::optional<long long> number;
    if (v.is_string()) {
      const auto& text = v.get_ref<const std::string&>();
      for (const auto& [name, value] : JsonEnumNames<E>::entries) {
        if (JsonEqualsIgnoreCase(name, text)) {
          out = value;
          return JsonOutcome::Value;
        }
      }
      number = JsonParseDecimal(text);
    } else if (v.is_number_integer()) {
      if (!v.is_number_unsigned() ||
          v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
        number = v.get<long long>();
    }
    if (number) {
      for (const auto& [name, value] : JsonEnumNames<E>::entries) {
        if (static_cast<long long>(value) == *number) {
          out = value;
          return JsonOutcome::Value;
        }
      }
    }
    return JsonOutcome::Keep;  // unknown names and numbers leave the default
  }
  static bool IsTypeDefault(E e) { return static_cast<std::underlying_type_t<E>>(e) == 0; }
};

template <class T>
struct JsonCodec<std::optional<T>> {
  static JsonOutcome Read(const JsonValue& v, std::optional<T>& out, JsonBindContext& c) {
    if (v.is_null()) return JsonOutcome::Keep;
    T value{};
    auto r = JsonCodec<T>::Read(v, value, c);
    if (r == JsonOutcome::Value) out = std::move(value);
    return r;
  }
  static bool IsTypeDefault(const std::optional<T>& o) { return !o.has_value(); }
};

template <class T, class A>
struct JsonCodec<std::vector<T, A>> {
  static JsonOutcome Read(const JsonValue& v, std::vector<T, A>& out, JsonBindContext& c) {
    if (v.is_null()) return JsonOutcome::Keep;
    if (!v.is_array()) return c.Fail("Cannot read " + JsonKindName(v) + " as a list.");
    out.clear();
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      T item{};
      // A null item is the item type's null: none for optionals, "" for texts; an int fails.
      if (JsonCodec<T>::Read(v[i], item, c) == JsonOutcome::Fail) {
        // fmt rather than operator+: g++ 12 misreports the chain with -Wrestrict in release builds.
        c.Prefix(fmt::format("[{}]{}", i, c.path.empty() || c.path.front() == '[' ? "" : "."));
        return JsonOutcome::Fail;
      }
      out.push_back(std::move(item));
    }
    return JsonOutcome::Value;
  }
  static bool IsTypeDefault(const std::vector<T, A>&) { return false; }
};

template <class R>
  requires IsJsonRecord<R>::value
struct JsonCodec<R> {
  static JsonOutcome Read(const JsonValue& v, R& out, JsonBindContext& c) {
    if (v.is_null()) return JsonOutcome::Keep;
    if (!v.is_object()) return c.Fail("Cannot read " + JsonKindName(v) + " " + JsonShortText(v) + " as an object.");
    return FieldsOf<R>().Bind(v, out, c) ? JsonOutcome::Value : JsonOutcome::Fail;
  }
  static bool IsTypeDefault(const R&) { return false; }
};

std::string JsonFailureText(const JsonBindContext& c);

}  // namespace detail

// Binds a parsed value: the JSON null gives no record, an object a record, anything else fails.
template <class T>
JsonRead<T> BindJson(const JsonValue& value) {
  static_assert(detail::IsJsonRecord<T>::value, "BindJson needs a JsonSchema<T>");
  JsonRead<T> result;
  try {
    if (value.is_null()) {
      result.ok = true;
      return result;
    }
    detail::JsonBindContext c;
    T record{};
    if (detail::JsonCodec<T>::Read(value, record, c) == detail::JsonOutcome::Fail) {
      result.error = detail::JsonFailureText(c);
      return result;
    }
    result.value = std::move(record);
    result.ok = true;
  } catch (const std::exception& e) {  // allocation failure: the document is unreadable
    result = {};
    result.error = e.what();
  }
  return result;
}

// Parses and binds in one go.
template <class T>
JsonRead<T> ReadJson(std::string_view text, int maxDepth = kJsonMaxDepth) {
  JsonValue value;
  JsonRead<T> result;
  if (!ParseJson(text, value, result.error, maxDepth)) return result;
  return BindJson<T>(value);
}

}  // namespace platform

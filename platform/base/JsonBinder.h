#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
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
//  - enumerations read a name in any case, or the number of a defined enumerator; another
//    name or whole number, and null, leave the default; an object, array, boolean or fraction
//    fails;
//  - a number or boolean in a text field reads as its JSON text; an object or array fails;
//  - a fraction, a text, a boolean or null in a plain integer field fails, as does a number
//    out of the field's range.
// A failure fails the whole document with a message that names the path of the bad value.
// Nothing throws, nesting depth is limited, and no state is shared: safe on any thread.
//
// ReadJson binds straight from the parser's events, so a large text never becomes a value
// tree: the records and one token are all it holds. BindJson binds a value already parsed;
// both give the same records and the same failures.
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
inline JsonValue* FindMemberIgnoreCase(JsonValue& object, std::string_view name) {
  return const_cast<JsonValue*>(FindMemberIgnoreCase(std::as_const(object), name));
}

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

// One open container of a read from parser events: the events inside it arrive here, and the
// frame binds them into the value it was opened for.
class JsonFrame {
 public:
  virtual ~JsonFrame() = default;
  virtual void Key(const std::string& key) { (void)key; }
  // A value that is not a container, at the frame's current place; it may be moved from.
  virtual void Scalar(JsonValue& v) = 0;
  // A container starts at the current place: the frame that reads it, or null to skip it.
  virtual std::unique_ptr<JsonFrame> Open(bool object) = 0;
  // The container of a frame that Open gave has ended.
  virtual void ChildClosed(JsonFrame& child) = 0;
  // This frame's container has ended: Value, or Fail with `c` saying why.
  virtual JsonOutcome Close(JsonBindContext& c) = 0;
};

// A container opened at a value: the frame that binds into it, or none, and then `outcome`
// is final (a failure for a container where none belongs).
struct JsonOpened {
  std::unique_ptr<JsonFrame> frame;
  JsonOutcome outcome = JsonOutcome::Keep;
};

template <class T>
JsonOpened JsonOpen(bool object, T& out, JsonBindContext& c);
template <class T>
JsonOutcome JsonReadScalar(JsonValue& v, T& out, JsonBindContext& c);

template <class T>
const T& JsonDefaultRecord() {
  static const T record{};
  return record;
}

// What a record read from events has seen of one of its fields.
struct JsonFieldSlot {
  enum class Seen : unsigned char { None, Exact, Variant };
  Seen seen = Seen::None;
  std::string variantKey;                   // the key as written, for a case variant
  std::optional<JsonBindContext> failure;  // the value failed; the record fails unless a better key follows
};

// Runs the parser over the text and hands its events to `root`. False, with a message, for
// malformed text or nesting deeper than maxDepth.
bool RunJsonFrames(std::string_view text, JsonFrame& root, std::string& error, int maxDepth);

}  // namespace detail

// The fields of one record type, built once per type.
template <class T>
class JsonFields {
 public:
  template <class M>
  JsonFields& Field(std::string_view key, M T::*member) {
    Entry entry;
    entry.key = std::string(key);
    entry.read = [member](T& record, const JsonValue& v, detail::JsonBindContext& c) {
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
                             };
    entry.scalar = [member](T& record, JsonValue& v, detail::JsonBindContext& c) {
      M value{};
      auto outcome = detail::JsonReadScalar(v, value, c);
      if (outcome == detail::JsonOutcome::Value && !detail::JsonCodec<M>::IsTypeDefault(value))
        record.*member = std::move(value);
      return outcome;
    };
    // Containers bind in place: a record or list is never its type's default.
    entry.open = [member](T& record, bool object, detail::JsonBindContext& c) {
      return detail::JsonOpen(object, record.*member, c);
    };
    entry.reset = [member](T& record) { record.*member = detail::JsonDefaultRecord<T>().*member; };
    entries_.push_back(std::move(entry));
    return *this;
  }

  std::size_t Count() const { return entries_.size(); }

  // Events: the field a key of a streamed record binds, or Count() when the key is not read.
  // The same key wins as in Bind: an exact name over case variants (the last of repeated
  // keys), else the variant first in the value-tree's key order; a field taken over returns to
  // the record's default first.
  std::size_t Claim(const std::string& key, std::vector<detail::JsonFieldSlot>& slots, T& record) const {
    using Seen = detail::JsonFieldSlot::Seen;
    const std::size_t n = entries_.size();
    std::size_t found = n;
    bool exact = false;
    for (std::size_t i = 0; i < n && found == n; ++i)
      if (entries_[i].key == key) found = i, exact = true;
    for (std::size_t i = 0; i < n && found == n; ++i)
      if (detail::JsonEqualsIgnoreCase(entries_[i].key, key)) found = i;
    if (found == n) return n;
    detail::JsonFieldSlot& slot = slots[found];
    if (!exact && (slot.seen == Seen::Exact || (slot.seen == Seen::Variant && key > slot.variantKey))) return n;
    if (slot.seen != Seen::None) entries_[found].reset(record);
    slot.seen = exact ? Seen::Exact : Seen::Variant;
    if (exact)
      slot.variantKey.clear();
    else
      slot.variantKey = key;
    slot.failure.reset();
    return found;
  }
  detail::JsonOutcome StreamScalar(std::size_t i, T& record, JsonValue& v, detail::JsonBindContext& c) const {
    return entries_[i].scalar(record, v, c);
  }
  detail::JsonOpened StreamOpen(std::size_t i, T& record, bool object, detail::JsonBindContext& c) const {
    return entries_[i].open(record, object, c);
  }
  // Events: the failure of the first failed field in declaration order, as Bind reports it.
  bool FirstFailure(std::vector<detail::JsonFieldSlot>& slots, detail::JsonBindContext& c) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!slots[i].failure) continue;
      c = std::move(*slots[i].failure);
      const std::string& key =
          slots[i].seen == detail::JsonFieldSlot::Seen::Variant ? slots[i].variantKey : entries_[i].key;
      c.Prefix(c.path.empty() || c.path.front() == '[' ? key : key + ".");
      return true;
    }
    return false;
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
    std::function<detail::JsonOutcome(T&, JsonValue&, detail::JsonBindContext&)> scalar;
    std::function<detail::JsonOpened(T&, bool, detail::JsonBindContext&)> open;
    std::function<void(T&)> reset;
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
  static JsonOutcome Read(const JsonValue& v, E& out, JsonBindContext& c) {
    if (v.is_null()) return JsonOutcome::Keep;  // null is an enumeration key's default
    if (v.is_number_float()) return c.Fail("Input " + JsonShortText(v) + " is not a valid integer.");
    if (!v.is_string() && !v.is_number_integer())
      return c.Fail("Cannot read " + JsonKindName(v) + " " + JsonShortText(v) + " as an enumeration.");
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

template <class T>
inline constexpr bool kJsonScalar =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

// Whether a container at a value of type T is read (true) or fails or is kept at once.
template <class T>
bool JsonOpens(bool object) {
  if constexpr (IsOptional<T>::value)
    return JsonOpens<typename T::value_type>(object);
  else if constexpr (IsVector<T>::value)
    return !object;
  else if constexpr (IsJsonRecord<T>::value)
    return object;
  else
    return false;
}

// A text is moved out of the event, not copied; everything else reads as in a value tree.
template <class T>
JsonOutcome JsonReadScalar(JsonValue& v, T& out, JsonBindContext& c) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    if (v.is_string()) {
      out = std::move(v.get_ref<std::string&>());
      return JsonOutcome::Value;
    }
  }
  return JsonCodec<T>::Read(v, out, c);
}

template <class R>
class JsonRecordFrame final : public JsonFrame {
 public:
  explicit JsonRecordFrame(R& out) : out_(out), fields_(FieldsOf<R>()), slots_(fields_.Count()) {}

  void Key(const std::string& key) override { current_ = fields_.Claim(key, slots_, out_); }
  void Scalar(JsonValue& v) override {
    if (current_ == fields_.Count()) return;
    JsonBindContext c;
    if (fields_.StreamScalar(current_, out_, v, c) == JsonOutcome::Fail) slots_[current_].failure = std::move(c);
    current_ = fields_.Count();
  }
  std::unique_ptr<JsonFrame> Open(bool object) override {
    if (current_ == fields_.Count()) return nullptr;
    JsonBindContext c;
    JsonOpened opened = fields_.StreamOpen(current_, out_, object, c);
    if (!opened.frame && opened.outcome == JsonOutcome::Fail) slots_[current_].failure = std::move(c);
    open_ = current_;
    current_ = fields_.Count();
    return std::move(opened.frame);
  }
  void ChildClosed(JsonFrame& child) override {
    JsonBindContext c;
    if (child.Close(c) == JsonOutcome::Fail) slots_[open_].failure = std::move(c);
  }
  JsonOutcome Close(JsonBindContext& c) override {
    return fields_.FirstFailure(slots_, c) ? JsonOutcome::Fail : JsonOutcome::Value;
  }

 private:
  R& out_;
  const JsonFields<R>& fields_;
  std::vector<JsonFieldSlot> slots_;
  std::size_t current_ = fields_.Count();  // the field the next value binds, Count() for none
  std::size_t open_ = 0;                   // the field whose container is open
};

template <class L>
class JsonListFrame final : public JsonFrame {
 public:
  explicit JsonListFrame(L& out) : out_(out) {}

  void Scalar(JsonValue& v) override {
    if (failure_) return;
    typename L::value_type item{};
    JsonBindContext c;
    // A null item is the item type's null: none for optionals, "" for texts; an int fails.
    if (JsonReadScalar(v, item, c) == JsonOutcome::Fail) return Failed(out_.size(), std::move(c));
    out_.push_back(std::move(item));
  }
  std::unique_ptr<JsonFrame> Open(bool object) override {
    if (failure_) return nullptr;
    JsonBindContext c;
    JsonOpened opened = JsonOpen(object, out_.emplace_back(), c);
    if (!opened.frame && opened.outcome == JsonOutcome::Fail) Failed(out_.size() - 1, std::move(c));
    return std::move(opened.frame);
  }
  void ChildClosed(JsonFrame& child) override {
    JsonBindContext c;
    if (child.Close(c) == JsonOutcome::Fail) Failed(out_.size() - 1, std::move(c));
  }
  JsonOutcome Close(JsonBindContext& c) override {
    if (!failure_) return JsonOutcome::Value;
    c = std::move(*failure_);
    return JsonOutcome::Fail;
  }

 private:
  void Failed(std::size_t index, JsonBindContext c) {
    c.Prefix(fmt::format("[{}]{}", index, c.path.empty() || c.path.front() == '[' ? "" : "."));
    failure_ = std::move(c);
  }

  L& out_;
  std::optional<JsonBindContext> failure_;  // the first failed item; later items are skipped
};

template <class T>
JsonOpened JsonOpen(bool object, T& out, JsonBindContext& c) {
  if constexpr (IsOptional<T>::value) {
    using V = typename T::value_type;
    if (!JsonOpens<V>(object)) {
      V ignored{};
      return JsonOpen(object, ignored, c);
    }
    return JsonOpen(object, out.emplace(), c);
  } else if constexpr (IsVector<T>::value) {
    if (object) return {nullptr, JsonCodec<T>::Read(JsonValue::object(), out, c)};
    out.clear();
    return {std::make_unique<JsonListFrame<T>>(out), JsonOutcome::Value};
  } else if constexpr (IsJsonRecord<T>::value) {
    if (!object) return {nullptr, JsonCodec<T>::Read(JsonValue::array(), out, c)};
    out = T{};
    return {std::make_unique<JsonRecordFrame<T>>(out), JsonOutcome::Value};
  } else if constexpr (kJsonScalar<T>) {
    return {nullptr, JsonCodec<T>::Read(object ? JsonValue::object() : JsonValue::array(), out, c)};
  } else {
    // A type with a codec of its own reads value trees only: use ParseJson and BindJson.
    return {nullptr, c.Fail("This value can only be read from a parsed value.")};
  }
}

// The document's top-level value.
template <class T>
class JsonRootFrame final : public JsonFrame {
 public:
  void Scalar(JsonValue& v) override {
    if (v.is_null()) return;  // the JSON null: no record
    T ignored{};
    outcome_ = JsonReadScalar(v, ignored, c_);
  }
  std::unique_ptr<JsonFrame> Open(bool object) override {
    JsonOpened opened = JsonOpen(object, value_.emplace(), c_);
    if (!opened.frame) {
      outcome_ = opened.outcome;
      value_.reset();
    }
    return std::move(opened.frame);
  }
  void ChildClosed(JsonFrame& child) override {
    outcome_ = child.Close(c_);
    if (outcome_ == JsonOutcome::Fail) value_.reset();
  }
  JsonOutcome Close(JsonBindContext&) override { return outcome_; }

  JsonRead<T> Result() {
    JsonRead<T> result;
    if (outcome_ == JsonOutcome::Fail) {
      result.error = JsonFailureText(c_);
      return result;
    }
    result.value = std::move(value_);
    result.ok = true;
    return result;
  }

 private:
  std::optional<T> value_;
  JsonOutcome outcome_ = JsonOutcome::Keep;
  JsonBindContext c_;
};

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

// Parses and binds in one go, from the parser's events: no value tree of the text is built,
// and the text is not copied. A malformed text reports its parse failure before any binding
// failure, as ParseJson and BindJson would.
template <class T>
JsonRead<T> ReadJson(std::string_view text, int maxDepth = kJsonMaxDepth) {
  static_assert(detail::IsJsonRecord<T>::value, "ReadJson needs a JsonSchema<T>");
  JsonRead<T> result;
  try {
    detail::JsonRootFrame<T> root;
    if (!detail::RunJsonFrames(text, root, result.error, maxDepth)) return result;
    result = root.Result();
  } catch (const std::exception& e) {  // allocation failure: the document is unreadable
    result = {};
    result.error = e.what();
  }
  return result;
}

}  // namespace platform

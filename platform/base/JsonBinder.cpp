#include "platform/base/JsonBinder.h"

#include <cctype>
#include <exception>

namespace platform {

namespace {

// The parser events every reader here answers alike: binary values and parse failures end the
// read with a message kept for the caller, never a throw.
class FailureKeepingSax : public nlohmann::json_sax<JsonValue> {
 public:
  bool binary(binary_t&) override {
    error_ = "Binary values are not JSON text.";
    return false;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    return false;
  }

  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
};

// Builds the value from parser events, stopping at the depth limit instead of recursing
// further, and keeps the parser's failure message instead of throwing it.
class DomBuilder final : public FailureKeepingSax {
 public:
  DomBuilder(JsonValue& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() override { return Put(JsonValue(nullptr)); }
  bool boolean(bool b) override { return Put(JsonValue(b)); }
  bool number_integer(number_integer_t n) override { return Put(JsonValue(n)); }
  bool number_unsigned(number_unsigned_t n) override { return Put(JsonValue(n)); }
  bool number_float(number_float_t d, const string_t&) override { return Put(JsonValue(d)); }
  bool string(string_t& s) override { return Put(JsonValue(std::move(s))); }
  bool start_object(std::size_t) override { return Open(JsonValue::object()); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(JsonValue::array()); }
  bool end_array() override { return Close(); }

 private:
  // Only the innermost open container grows, so pointers to the open ones stay valid.
  JsonValue* Put(JsonValue v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    JsonValue& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    JsonValue& slot = top[key_];  // a repeated key keeps its last value
    slot = std::move(v);
    return &slot;
  }
  bool Open(JsonValue container) {
    if (static_cast<int>(stack_.size()) >= maxDepth_) {
      error_ = "The JSON text nests deeper than " + std::to_string(maxDepth_) + " levels.";
      return false;
    }
    stack_.push_back(Put(std::move(container)));
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  JsonValue& root_;
  int maxDepth_;
  std::vector<JsonValue*> stack_;
  std::string key_;
};

// Hands parser events to the frames of a streamed read. Containers nobody binds are skipped
// by counting, so only the frames of bound values exist at any time.
class FrameDriver final : public FailureKeepingSax {
 public:
  FrameDriver(detail::JsonFrame& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() override { return Put(JsonValue(nullptr)); }
  bool boolean(bool b) override { return Put(JsonValue(b)); }
  bool number_integer(number_integer_t n) override { return Put(JsonValue(n)); }
  bool number_unsigned(number_unsigned_t n) override { return Put(JsonValue(n)); }
  bool number_float(number_float_t d, const string_t&) override { return Put(JsonValue(d)); }
  bool string(string_t& s) override { return skip_ > 0 || Put(JsonValue(std::move(s))); }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& k) override {
    if (skip_ == 0) Top().Key(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }

 private:
  detail::JsonFrame& Top() { return stack_.empty() ? root_ : *stack_.back(); }
  bool Put(JsonValue v) {
    if (skip_ == 0) Top().Scalar(v);
    return true;
  }
  bool Open(bool object) {
    if (static_cast<int>(stack_.size()) + skip_ >= maxDepth_) {
      error_ = "The JSON text nests deeper than " + std::to_string(maxDepth_) + " levels.";
      return false;
    }
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    std::unique_ptr<detail::JsonFrame> frame = Top().Open(object);
    if (frame)
      stack_.push_back(std::move(frame));
    else
      skip_ = 1;
    return true;
  }
  bool Close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    std::unique_ptr<detail::JsonFrame> child = std::move(stack_.back());
    stack_.pop_back();
    Top().ChildClosed(*child);
    return true;
  }

  detail::JsonFrame& root_;
  int maxDepth_;
  std::vector<std::unique_ptr<detail::JsonFrame>> stack_;
  int skip_ = 0;  // depth inside a skipped container
};

}  // namespace

namespace detail {

bool RunJsonFrames(std::string_view text, JsonFrame& root, std::string& error, int maxDepth) {
  FrameDriver driver(root, maxDepth);
  // Comments are not JSON; strict: nothing may follow the value.
  if (JsonValue::sax_parse(text.begin(), text.end(), &driver, JsonValue::input_format_t::json, true, false))
    return true;
  error = driver.Error().empty() ? std::string("The JSON text could not be read.") : driver.Error();
  return false;
}

}  // namespace detail

bool ParseJson(std::string_view text, JsonValue& out, std::string& error, int maxDepth) {
  out = JsonValue();
  try {
    DomBuilder builder(out, maxDepth);
    // Comments are not JSON; strict: nothing may follow the value.
    bool ok = JsonValue::sax_parse(text.begin(), text.end(), &builder, JsonValue::input_format_t::json, true, false);
    if (ok) return true;
    error = builder.Error().empty() ? std::string("The JSON text could not be read.") : builder.Error();
  } catch (const std::exception& e) {
    error = e.what();
  }
  out = JsonValue();
  return false;
}

namespace detail {

std::string JsonKindName(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::null:
      return "null";
    case JsonValue::value_t::boolean:
      return "a boolean";
    case JsonValue::value_t::number_integer:
    case JsonValue::value_t::number_unsigned:
    case JsonValue::value_t::number_float:
      return "a number";
    case JsonValue::value_t::string:
      return "a text";
    case JsonValue::value_t::object:
      return "an object";
    case JsonValue::value_t::array:
      return "an array";
    default:
      return "a value";
  }
}

std::string JsonShortText(const JsonValue& v) {
  if (v.is_object()) return "{...}";
  if (v.is_array()) return "[...]";
  // Strings were checked as UTF-8 by the parser, so dumping them cannot fail; long texts are
  // cut so a message stays a line.
  std::string s = v.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
  if (s.size() > 64) s = s.substr(0, 61) + "...";
  return s;
}

bool JsonEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace detail

const JsonValue* FindMemberIgnoreCase(const JsonValue& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto exact = object.find(std::string(name));
  if (exact != object.end()) return &exact.value();
  for (auto it = object.begin(); it != object.end(); ++it)
    if (detail::JsonEqualsIgnoreCase(it.key(), name)) return &it.value();
  return nullptr;
}

namespace detail {

std::optional<long long> JsonParseDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    char ch = text[i];
    if (ch < '0' || ch > '9') return std::nullopt;
    int digit = ch - '0';
    if (value > (std::numeric_limits<long long>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::string JsonFailureText(const JsonBindContext& c) {
  if (c.path.empty()) return c.error;
  return c.error + " Path '" + c.path + "'.";
}

}  // namespace detail

}  // namespace platform

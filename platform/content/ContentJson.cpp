/*
 * Parses JSON under size and depth limits without throwing, and computes the check sum that
 * bundles are compared with. ParseContentJson reads the text twice: DepthCheck walks it without
 * building anything, and only a text that passes is built into a tree.
 */
#include "platform/content/ContentJson.h"

#include <fmt/format.h>

namespace platform {
namespace {

// Checks the structure only: depth and syntax, with the parser's own message on failure.
class DepthCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DepthCheck(int maxDepth) : maxDepth_(maxDepth) {}
  std::string error;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return --depth_, true; }
  // Keeps the parser's message, which ParseContentJson passes on, and stops the parse.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Counts the level before comparing, so with a limit of 64 the 64th nested level passes and the
  // 65th stops the parse. Objects and arrays share the count.
  bool Enter() {
    if (++depth_ <= maxDepth_) return true;
    error = fmt::format("nesting deeper than {} levels", maxDepth_);
    return false;
  }
  int depth_ = 0;
  int maxDepth_;
};

}  // namespace

bool ParseContentJson(std::string_view text, nlohmann::json& out, std::string& error, JsonLimits limits) {
  if (text.size() > limits.maxBytes) {
    error = fmt::format("text of {} bytes is larger than the limit of {} bytes", text.size(), limits.maxBytes);
    return false;
  }
  DepthCheck check(limits.maxDepth);
  // The last argument makes the parser strict: anything but white space after the first value is
  // an error.
  bool ok = nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, true);
  if (!ok) {
    error = check.error.empty() ? "malformed JSON" : check.error;
    return false;
  }
  // Called with exceptions off, so a failure gives a discarded value that has to be tested for.
  out = nlohmann::json::parse(text, nullptr, false);
  if (out.is_discarded()) {
    error = "malformed JSON";
    return false;
  }
  return true;
}

// The multiplication wraps at 64 bits by design. Leading zeros are kept because CheckBytes
// compares the sums as text. Empty input gives 'cbf29ce484222325'.
std::string ContentHash(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 14695981039346656037ull;  // FNV offset basis
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return fmt::format("{:016x}", h);
}

}  // namespace platform

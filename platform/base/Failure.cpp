#include "platform/base/Failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/base/Log.h"

namespace platform {
namespace {

// Causes are a chain built by our own code; the limit only guards against a pathological one.
constexpr int kMaxCauseDepth = 32;

// Calls fn with the failure as a std::exception, or with null for a foreign type.
template <class F>
auto Inspect(std::exception_ptr failure, F fn) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return fn(&e);
  } catch (...) {
    return fn(nullptr);
  }
}

std::string TypeName(const std::exception& e) {
  const char* raw = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> dem(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && dem ? dem.get() : raw;
  // std::throw_with_nested wraps the thrown type; name the type the code threw.
  constexpr std::string_view kNested = "std::_Nested_exception<";
  if (name.starts_with(kNested) && name.ends_with('>')) name = name.substr(kNested.size(), name.size() - kNested.size() - 1);
  return name;
}

std::exception_ptr CauseOf(const std::exception* e) {
  if (!e) return nullptr;
  if (auto* f = dynamic_cast<const Failure*>(e); f && f->Cause()) return f->Cause();
  if (auto* n = dynamic_cast<const std::nested_exception*>(e)) return n->nested_ptr();
  return nullptr;
}

std::string TrimNewlines(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string FullText(std::exception_ptr failure, int depth) {
  return Inspect(failure, [depth](const std::exception* e) -> std::string {
    if (!e) return std::string(kUnknownFailureText);
    std::string text = TypeName(*e) + ": " + e->what();
    if (auto cause = CauseOf(e); cause && depth < kMaxCauseDepth)
      text += " ---> " + FullText(cause, depth + 1) + "\n   --- End of inner failure trace ---";
    auto* f = dynamic_cast<const Failure*>(e);
    if (f && !f->Trace().empty()) text += "\n" + TrimNewlines(f->Trace());
    return text;
  });
}

}  // namespace

Failure::Failure(const std::string& message, std::exception_ptr cause)
    : std::runtime_error(message), trace_(CaptureStackTrace(2)), cause_(std::move(cause)) {}

std::string FailureMessage(std::exception_ptr failure) {
  if (!failure) return {};
  return Inspect(failure, [](const std::exception* e) { return e ? std::string(e->what()) : std::string(kUnknownFailureText); });
}

std::string InnermostMessage(std::exception_ptr failure) {
  for (int depth = 0; failure && depth < kMaxCauseDepth; ++depth) {
    auto cause = Inspect(failure, [](const std::exception* e) { return CauseOf(e); });
    if (!cause) break;
    failure = cause;
  }
  return FailureMessage(failure);
}

std::string FailureFullText(std::exception_ptr failure) { return failure ? FullText(failure, 0) : std::string(); }

std::string FailureTrace(std::exception_ptr failure) {
  if (!failure) return {};
  return Inspect(failure, [](const std::exception* e) {
    auto* f = dynamic_cast<const Failure*>(e);
    return f ? f->Trace() : std::string();
  });
}

bool IsCancellation(std::exception_ptr failure) {
  if (!failure) return false;
  return Inspect(failure, [](const std::exception* e) { return dynamic_cast<const OperationCanceled*>(e) != nullptr; });
}

void LogFailure(std::exception_ptr failure) {
  if (!failure) return;
  // The last stop of a failure: one that happens while writing the line (out of memory) drops
  // the line rather than leaving the boundary.
  try {
    Log::WriteWithTrace(LogType::Exception, FailureFullText(failure), FailureTrace(failure));
  } catch (...) {
  }
}

}  // namespace platform

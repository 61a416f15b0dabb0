#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Base of the engine's own failures. The stack trace is taken where the failure is made, so a
// failure carried through tasks still says where it came from when it is finally logged.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, std::exception_ptr cause = nullptr);
  const std::string& Trace() const noexcept { return trace_; }
  // The failure this one wraps, or null.
  std::exception_ptr Cause() const noexcept { return cause_; }

 private:
  std::string trace_;
  std::exception_ptr cause_;
};

// A call that is not valid in the current state, optionally wrapping what went wrong below it.
class InvalidOperation : public Failure {
 public:
  using Failure::Failure;
};

// Thrown by a cancelled token; a task that ends with it reads as cancelled, not faulted.
class OperationCanceled : public Failure {
 public:
  explicit OperationCanceled(const std::string& message = "The operation was canceled.") : Failure(message) {}
};

// Text of failures of a type that is not a std::exception.
inline constexpr std::string_view kUnknownFailureText = "Unknown failure";

// what() of the failure; "" for null.
std::string FailureMessage(std::exception_ptr failure);
// Message of the innermost cause (Failure::Cause or std::nested_exception).
std::string InnermostMessage(std::exception_ptr failure);
// "Type: message", each cause appended after " ---> ", then the traces, innermost first.
std::string FailureFullText(std::exception_ptr failure);
// The failure's own stack trace; "" when it has none.
std::string FailureTrace(std::exception_ptr failure);
bool IsCancellation(std::exception_ptr failure);

// Logs the failure at exception level with its full text and its own trace. Every platform
// boundary that swallows a failure (queue drain, logged raise, forgotten task) goes through here.
void LogFailure(std::exception_ptr failure);

// The one failure boundary: runs fn, and whatever escapes it is logged through LogFailure and
// goes no further, so one failing notification, callback or posted job spoils only itself and
// the frame goes on. Returns false when fn failed.
template <class F>
bool RunGuarded(F&& fn) {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (...) {
    LogFailure(std::current_exception());
    return false;
  }
}

}  // namespace platform

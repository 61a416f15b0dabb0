/*
 * Checks the helpers that turn a std::exception_ptr into text and recognise cancellation. A cause
 * can be attached by passing a pointer to a platform failure or through std::throw_with_nested,
 * and both kinds of chain must be followed. Thrown values of unknown type read as "Unknown
 * failure", and a null pointer gives empty text.
 */
#include "platform/base/Failure.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace platform {
namespace {

template <class E>
std::exception_ptr Caught(E e) {
  return std::make_exception_ptr(std::move(e));
}

// The nested throw must run inside the inner handler, because it captures the exception being
// handled there as the cause; the outer handler then returns the pair as one pointer.
std::exception_ptr NestedStd() {
  try {
    try {
      throw std::runtime_error("disk full");
    } catch (...) {
      std::throw_with_nested(InvalidOperation("save failed"));
    }
  } catch (...) {
    return std::current_exception();
  }
}

TEST(FailureTest, MessagesFollowTheCauseChain) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::string message, innermost;
  };
  auto inner = Caught(Failure("inner"));
  const Case cases[] = {
      {"plain", Caught(Failure("only")), "only", "only"},
      {"std type", Caught(std::out_of_range("index 9")), "index 9", "index 9"},
      {"with cause", Caught(InvalidOperation("outer", Caught(InvalidOperation("middle", inner)))), "outer", "inner"},
      {"std nested", NestedStd(), "save failed", "disk full"},
      {"unknown type", Caught(42), "Unknown failure", "Unknown failure"},
      {"null", nullptr, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureMessage(c.failure), c.message);
    EXPECT_EQ(InnermostMessage(c.failure), c.innermost);
  }
}

TEST(FailureTest, FullTextNamesTypeMessageCauseAndTrace) {
  auto f = Caught(InvalidOperation("load failed", Caught(Failure("no catalog"))));
  std::string text = FailureFullText(f);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(text.rfind("platform::InvalidOperation: load failed ---> platform::Failure: no catalog\n", 0), 0u) << text;
  EXPECT_NE(text.find("--- End of inner failure trace ---"), std::string::npos);
  EXPECT_FALSE(FailureTrace(f).empty());
  EXPECT_NE(text.find(FailureTrace(f).substr(0, 20)), std::string::npos) << "own trace is part of the text";

  EXPECT_EQ(FailureFullText(NestedStd()).rfind("platform::InvalidOperation: save failed ---> std::runtime_error: disk full", 0), 0u);
  EXPECT_EQ(FailureFullText(Caught(std::string("odd"))), "Unknown failure");
  EXPECT_EQ(FailureFullText(nullptr), "");
}

TEST(FailureTest, OnlyOperationCanceledIsACancellation) {
  EXPECT_TRUE(IsCancellation(Caught(OperationCanceled())));
  EXPECT_EQ(FailureMessage(Caught(OperationCanceled())), "The operation was canceled.");
  EXPECT_FALSE(IsCancellation(Caught(InvalidOperation("x"))));
  // A thrown int has no exception base class, so it must be turned down without the check itself
  // failing.
  EXPECT_FALSE(IsCancellation(Caught(1)));
  EXPECT_FALSE(IsCancellation(nullptr));
}

}  // namespace
}  // namespace platform

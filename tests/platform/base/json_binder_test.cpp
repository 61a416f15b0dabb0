/*
 * Tests the binding of JSON text to C++ records through the schemas declared below. The two large
 * tables run each case through both readers, one fed by parser events and one by a parsed value
 * tree, and expect the same outcome from both. A read ends in one of three ways: ok with a record,
 * ok without one for a top-level null, or not ok with an error naming the cause and, for a bad
 * field, its path. The remaining tests cover malformed text, nesting depth and use from many
 * threads.
 */
#include "platform/base/JsonBinder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Shade { None = 0, Red = 1, Blue = 2 };

struct Inner {
  std::string name;
  int count = 1;
};

// Several members start at values other than zero, false or empty, so a test can tell a field that
// was left alone from one that was overwritten with its type's default.
struct Sample {
  int number = 7;
  bool flag = true;  // the one field whose own default differs from its type's
  bool plain = false;
  std::string text = "own";
  std::optional<std::string> maybeText;
  std::optional<int> maybeInt;
  std::optional<bool> maybeBool;
  Shade shade = Shade::Blue;
  std::optional<Shade> maybeShade;
  float ratio = 0.5f;
  std::optional<Inner> inner;
  // Optional items let a null in the JSON list keep its place instead of shifting the ones after
  // it.
  std::vector<std::optional<Inner>> items;
  std::vector<std::string> names;
};

// Contains itself through the list, so the JSON can ask for records nested to any depth; the
// nesting test uses this to drive the binder's own recursion.
struct Nest {
  std::optional<Sample> sample;
  std::vector<std::optional<Nest>> children;
};

}  // namespace

// An explicit specialisation has to sit in a namespace enclosing the template, so the unnamed
// namespace is closed before this one and reopened after the last. They must also come before the
// first read that uses them.
template <>
struct platform::JsonEnumNames<Shade> {
  static constexpr std::pair<std::string_view, Shade> entries[] = {
      {"None", Shade::None}, {"Red", Shade::Red}, {"Blue", Shade::Blue}};
};
template <>
struct platform::JsonSchema<Inner> {
  static void Describe(JsonFields<Inner>& f) { f.Field("name", &Inner::name).Field("count", &Inner::count); }
};
template <>
struct platform::JsonSchema<Sample> {
  // The order matters: when several fields fail, the error names the one declared first. The keys
  // are the JSON spellings, which for the optional members differ from the C++ names.
  static void Describe(JsonFields<Sample>& f) {
    f.Field("number", &Sample::number)
        .Field("flag", &Sample::flag)
        .Field("plain", &Sample::plain)
        .Field("text", &Sample::text)
        .Field("maybe_text", &Sample::maybeText)
        .Field("maybe_int", &Sample::maybeInt)
        .Field("maybe_bool", &Sample::maybeBool)
        .Field("shade", &Sample::shade)
        .Field("maybe_shade", &Sample::maybeShade)
        .Field("ratio", &Sample::ratio)
        .Field("inner", &Sample::inner)
        .Field("items", &Sample::items)
        .Field("names", &Sample::names);
  }
};
template <>
struct platform::JsonSchema<Nest> {
  static void Describe(JsonFields<Nest>& f) { f.Field("sample", &Nest::sample).Field("children", &Nest::children); }
};

namespace {

using platform::ReadJson;

platform::JsonRead<Sample> ReadThroughTree(const char* json) {
  platform::JsonValue tree;
  platform::JsonRead<Sample> result;
  // A parse failure leaves its text in result.error and returns the otherwise untouched result,
  // which the failure tests expect to be not ok and without a value.
  if (!platform::ParseJson(json, tree, result.error)) return result;
  return platform::BindJson<Sample>(tree);
}

// Both ways of reading must give the same records and the same failures.
const std::pair<const char*, std::function<platform::JsonRead<Sample>(const char*)>> kReaders[] = {
    {"from parser events", [](const char* json) { return ReadJson<Sample>(json); }},
    {"from a value tree", ReadThroughTree},
};

struct ReadCase {
  const char* name;
  const char* json;
  // Receives the bound record and is run once for each reader.
  std::function<void(const Sample&)> check;
};

TEST(JsonBinder, ReaderSettingsTable) {
  const ReadCase cases[] = {
      {"empty object keeps every default", "{}",
       [](const Sample& s) {
         EXPECT_EQ(s.number, 7);
         EXPECT_TRUE(s.flag);
         EXPECT_EQ(s.text, "own");
         EXPECT_FALSE(s.maybeText);
         EXPECT_FALSE(s.maybeInt);
         EXPECT_EQ(s.shade, Shade::Blue);
         EXPECT_FALSE(s.inner);
         EXPECT_TRUE(s.items.empty());
       }},
      {"values equal to the type default are skipped", R"({"number":0,"flag":false,"shade":"None","ratio":0})",
       [](const Sample& s) {
         // 0, false, "None" and 0.0 equal the defaults of their types and are not assigned, so the
         // record's own 7, true, Blue and 0.5 survive.
         EXPECT_EQ(s.number, 7);
         EXPECT_TRUE(s.flag);
         EXPECT_EQ(s.shade, Shade::Blue);
         EXPECT_EQ(s.ratio, 0.5f);
       }},
      {"null applied to nullable fields keeps their default",
       R"({"text":null,"maybe_int":null,"inner":null,"items":null,"names":null,"maybe_shade":null})",
       [](const Sample& s) {
         EXPECT_EQ(s.text, "own");
         EXPECT_FALSE(s.maybeInt);
         EXPECT_FALSE(s.inner);
       }},
      {"nullable int and bool read an explicit 0 and false", R"({"maybe_int":0,"maybe_bool":false})",
       [](const Sample& s) {
         // For an optional field the type's default is no value rather than 0 or false, so these
         // two are stored.
         ASSERT_TRUE(s.maybeInt);
         EXPECT_EQ(*s.maybeInt, 0);
         ASSERT_TRUE(s.maybeBool);
         EXPECT_FALSE(*s.maybeBool);
       }},
      {"plain values are read", R"({"number":-12,"plain":true,"text":"","maybe_text":"","ratio":2})",
       [](const Sample& s) {
         EXPECT_EQ(s.number, -12);
         EXPECT_TRUE(s.plain);
         // An empty text does replace "own": unlike a zero number it is not treated as a value to
         // skip.
         EXPECT_EQ(s.text, "");
         ASSERT_TRUE(s.maybeText);  // an empty text is not null
         EXPECT_EQ(*s.maybeText, "");
         EXPECT_EQ(s.ratio, 2.0f);
       }},
      {"undeclared keys are ignored, whatever they hold", R"({"unknown":{"deep":[1,2,{"x":null}]},"number":3})",
       [](const Sample& s) { EXPECT_EQ(s.number, 3); }},
      {"keys match ignoring case", R"({"NUMBER":4,"Maybe_Bool":true})",
       [](const Sample& s) {
         EXPECT_EQ(s.number, 4);
         EXPECT_EQ(s.maybeBool, true);
       }},
      {"an exact key wins over a case variant in either order", R"({"Number":1,"number":2,"TEXT":"b","text":"a"})",
       [](const Sample& s) {
         // The variant comes first for the number and the exact key first for the text, which
         // covers both orders.
         EXPECT_EQ(s.number, 2);
         EXPECT_EQ(s.text, "a");
       }},
      {"a key given twice keeps its last value", R"({"number":1,"number":5})",
       [](const Sample& s) { EXPECT_EQ(s.number, 5); }},
      {"enumerations by name in any case", R"({"shade":"rED","maybe_shade":"none"})",
       [](const Sample& s) {
         EXPECT_EQ(s.shade, Shade::Red);
         EXPECT_EQ(s.maybeShade, Shade::None);
       }},
      {"enumerations by the number of a defined enumerator", R"({"shade":1,"maybe_shade":"2"})",
       [](const Sample& s) {
         // The number works bare or inside quotes, as long as it belongs to a defined enumerator.
         EXPECT_EQ(s.shade, Shade::Red);
         EXPECT_EQ(s.maybeShade, Shade::Blue);
       }},
      {"unknown enumerations leave the default", R"({"shade":"Green","maybe_shade":9})",
       [](const Sample& s) {
         // Neither the unknown name nor the undefined number 9 is an error; the read stays ok and
         // the defaults remain.
         EXPECT_EQ(s.shade, Shade::Blue);
         EXPECT_FALSE(s.maybeShade);
       }},
      {"null in an enumeration leaves the default", R"({"shade":null,"maybe_shade":null})",
       [](const Sample& s) {
         EXPECT_EQ(s.shade, Shade::Blue);
         EXPECT_FALSE(s.maybeShade);
       }},
      {"a bad case variant loses to the exact key after it", R"({"Number":"x","number":4,"SHADE":{},"shade":"red"})",
       [](const Sample& s) {
         // The bad value under "Number" must not be reported, since the exact key that follows
         // takes the field over.
         EXPECT_EQ(s.number, 4);
         EXPECT_EQ(s.shade, Shade::Red);
       }},
      {"a field taken over by a better key starts from its default", R"({"Names":["a"],"names":null,"Inner":{"name":"x"},"inner":null})",
       [](const Sample& s) {
         // The "a" read under "Names" must not linger: the exact key carries null, so the field
         // ends at its default, an empty list.
         EXPECT_TRUE(s.names.empty());
         EXPECT_FALSE(s.inner);
       }},
      {"of two case variants the first in key order wins", R"({"nUMBER":1,"Number":2,"TEXT":"a","Text":"b"})",
       [](const Sample& s) {
         EXPECT_EQ(s.number, 2);  // "Number" sorts before "nUMBER"
         EXPECT_EQ(s.text, "a");
       }},
      {"numbers and booleans in a text read as their JSON text", R"({"text":5,"maybe_text":true,"names":[1.5,false]})",
       [](const Sample& s) {
         EXPECT_EQ(s.text, "5");
         EXPECT_EQ(s.maybeText, "true");
         EXPECT_EQ(s.names, (std::vector<std::string>{"1.5", "false"}));
       }},
      {"nested records start from their own defaults", R"({"inner":{"name":"a"},"items":[{"count":3},null,{}]})",
       [](const Sample& s) {
         ASSERT_TRUE(s.inner);
         EXPECT_EQ(s.inner->name, "a");
         // The item gave no count, so Inner's own default of 1 shows.
         EXPECT_EQ(s.inner->count, 1);
         ASSERT_EQ(s.items.size(), 3u);
         EXPECT_EQ(s.items[0]->count, 3);
         EXPECT_FALSE(s.items[1]);  // a null item stays in the list as none
         EXPECT_EQ(s.items[2]->count, 1);
       }},
      {"null texts in a list read as empty", R"({"names":["a",null]})",
       [](const Sample& s) { EXPECT_EQ(s.names, (std::vector<std::string>{"a", ""})); }},
      {"int range ends are read", R"({"number":-2147483648,"maybe_int":2147483647})",
       [](const Sample& s) {
         EXPECT_EQ(s.number, INT32_MIN);
         EXPECT_EQ(s.maybeInt, INT32_MAX);
       }},
  };
  for (const auto& c : cases) {
    for (const auto& [how, read] : kReaders) {
      SCOPED_TRACE(std::string(c.name) + ", " + how);
      auto r = read(c.json);
      ASSERT_TRUE(r.ok) << r.error;
      // A read can be ok and still hold no record, as a top-level null does, so both are checked
      // before the value is dereferenced.
      ASSERT_TRUE(r.value);
      c.check(*r.value);
    }
  }
}

TEST(JsonBinder, FailuresNameTheCauseAndPath) {
  struct FailCase {
    const char* json;
    // Only a part of the error is compared, which leaves the rest of the wording free.
    const char* fragment;
  };
  // The number cases sit on either side of a limit. 2147483648 is one past the largest int. 1e300
  // fits a double but not a float, so binding rejects it, while 1e400 does not even fit a double
  // and fails in the parser. 5.0 is refused for an int although its value is whole. Paths quote
  // the key as the text spells it, hence 'items[1].Count' with a capital.
  const FailCase cases[] = {
      {"", "parse error"},
      {"{\"number\":", "parse error"},
      {"not json", "parse error"},
      {"{\"number\":1} trailing", "parse error"},
      {R"({"text":"bad \q escape"})", "parse error"},
      {"{\"text\":\"\xff\xfe\"}", "parse error"},  // ill-formed UTF-8
      {R"({"number":"12"})", "Path 'number'"},
      {R"({"number":5.5})", "not a valid integer"},
      {R"({"number":5.0})", "not a valid integer"},
      {R"({"number":null})", "as an integer"},
      {R"({"number":true})", "as an integer"},
      {R"({"flag":null})", "as a boolean"},
      {R"({"flag":1})", "as a boolean"},
      {R"({"maybe_int":"x"})", "Path 'maybe_int'"},
      {R"({"number":2147483648})", "too large or too small"},
      {R"({"number":-2147483649})", "too large or too small"},
      {R"({"number":18446744073709551616})", "not a valid integer"},  // beyond 64 bits reads as a float
      {R"({"ratio":1e300})", "too large or too small"},
      {R"({"ratio":1e400})", "number overflow"},
      {R"({"text":{"a":1}})", "as a text"},
      {R"({"text":[1]})", "as a text"},
      {R"({"inner":5})", "as an object"},
      {R"({"items":{}})", "as a list"},
      {R"({"items":[{"count":1},{"count":"x"}]})", "Path 'items[1].count'"},
      {R"({"items":[{"count":1},{"inner":1,"Count":[]}]})", "Path 'items[1].Count'"},
      {R"({"names":["a",{}]})", "Path 'names[1]'"},
      {R"({"shade":{}})", "as an enumeration. Path 'shade'"},
      {R"({"shade":[]})", "as an enumeration. Path 'shade'"},
      {R"({"maybe_shade":{"a":1}})", "as an enumeration. Path 'maybe_shade'"},
      {R"({"shade":true})", "as an enumeration"},
      {R"({"maybe_shade":1.5})", "not a valid integer"},
      {R"({"Number":"x","flag":1})", "Path 'Number'"},  // the first failed field in declaration order
      {"[1,2]", "as an object"},
      {"12", "as an object"},
  };
  for (const auto& c : cases) {
    for (const auto& [how, read] : kReaders) {
      SCOPED_TRACE(std::string(c.json) + ", " + how);
      auto r = read(c.json);
      EXPECT_FALSE(r.ok);
      // A failed read hands out no record at all, even if some of its fields had been read without
      // trouble.
      EXPECT_FALSE(r.value);
      EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
    }
  }
}

TEST(JsonBinder, AMalformedTextReportsItsParseFailureBeforeABadValue) {
  for (const auto& [how, read] : kReaders) {
    SCOPED_TRACE(how);
    // The bad number stands before the syntax error. A reader working from parser events meets it
    // first, so it has to hold that failure back until the rest of the text has parsed.
    auto r = read(R"({"number":"x","text":"a" oops})");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("parse error"), std::string::npos) << r.error;
  }
}

TEST(JsonBinder, TopLevelNullReadsAsNoRecord) {
  auto r = ReadJson<Sample>("  null ");
  // Null is a valid document, so this is a success that simply carries no record.
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.value);
}

TEST(JsonBinder, NestingIsLimitedWithoutRecursingIntoTheText) {
  // Builds balanced text, such as [[[]]] for a depth of 3, so that depth is the only thing that
  // can be wrong with it.
  auto nested = [](int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  // Undeclared keys are not bound, so only the parser sees this depth.
  std::string deepArray = "{\"unknown\":" + nested(100000, "[", "]") + "}";
  // A parser that called itself once per bracket could exhaust the stack at 100000 levels; the
  // read has to end with an ordinary error instead.
  auto r = ReadJson<Sample>(deepArray);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("nests deeper than 64"), std::string::npos) << r.error;

  // Declared recursion is bounded by the same limit.
  std::string deepRecords;
  // Each round opens an object and a list, so 200 rounds nest 400 levels deep, far past the limit
  // of 64.
  for (int i = 0; i < 200; ++i) deepRecords += "{\"children\":[";
  for (int i = 0; i < 200; ++i) deepRecords += "]}";
  EXPECT_FALSE(ReadJson<Nest>(deepRecords).ok);

  platform::JsonValue v;
  std::string error;
  // The limit is inclusive: 64 levels pass and 65 fail. The last argument replaces the default
  // limit, and a depth equal to it passes too.
  EXPECT_TRUE(platform::ParseJson(nested(64, "[", "]"), v, error));
  EXPECT_FALSE(platform::ParseJson(nested(65, "[", "]"), v, error));
  EXPECT_TRUE(platform::ParseJson(nested(10, "[", "]"), v, error, 10));
}

TEST(JsonBinder, BindsTheSameDocumentOnManyThreads) {
  const std::string doc = R"({"number":3,"items":[{"name":"a","count":2}],"shade":"red"})";
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<int> seen(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The loop counter is captured by value because it changes while the threads run; the rest is
    // captured by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, t] {
      int sum = 0;
      for (int i = 0; i < 200; ++i) {
        auto r = ReadJson<Sample>(doc);
        // Testing ok first keeps a failed read from being dereferenced; it just leaves the count
        // short of 200.
        if (r.ok && r.value->number == 3 && r.value->items[0]->count == 2 && r.value->shade == Shade::Red) ++sum;
      }
      seen[t] = sum;
    });
  }
  // All threads must be finished before their results are read. The expectations then run on the
  // main thread alone.
  for (auto& th : threads) th.join();
  for (int s : seen) EXPECT_EQ(s, 200);
}

}  // namespace

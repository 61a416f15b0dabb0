/*
 * Checks that component types registered by name can be filled from JSON and called by name, also
 * through base classes, and that enumerations read from names or numbers. Before each test the
 * fixture registers a family of lamps and a forecast. ReadOne wraps a type name and a fields
 * object into a one-object template file and reads it, giving the object, or null with a message
 * in error. The tests then look at the component, the message or the registry's own field list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/content/SceneFile.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// A base that is never registered itself: its fields reach the registry only through the types
// derived from it.
class Lamp : public Component {
 public:
  float brightness = 1;
  std::string label;
  void Dim() { brightness /= 2; }

  // Nothing here registers Lamp under a name, so these bindings are reached through
  // Inherit<Lamp>() in the derived types. The member pointers belong to Lamp itself, which lets
  // one list serve them all.
  static void BindFields(ComponentTypeBuilder<Lamp>& type) {
    type.Field("brightness", &Lamp::brightness).Field("label", &Lamp::label).Method("Dim", &Lamp::Dim);
  }

 protected:
  Lamp() = default;
  Lamp(const Lamp&) = default;
};

// Registered on its own and also a base: its own fields are bound once for both uses.
class DeskLamp : public Lamp {
  QV_COMPONENT(DeskLamp)
 public:
  float armLength = 0;

  static void BindFields(ComponentTypeBuilder<DeskLamp>& type) {
    type.Inherit<Lamp>().Field("armLength", &DeskLamp::armLength);
  }
  static void Register() {
    // The builder needs a name here, because BindFields takes a non-const reference and a
    // temporary would not bind to it.
    auto type = ComponentRegistry::Instance().Register<DeskLamp>("DeskLamp");
    BindFields(type);
  }
};

// Two levels down from the first base.
class ReadingLamp : public DeskLamp {
  QV_COMPONENT(ReadingLamp)
 public:
  bool clip = false;

  static void Register() {
    ComponentRegistry::Instance()
        .Register<ReadingLamp>("ReadingLamp")
        .Inherit<DeskLamp>()
        .Field("clip", &ReadingLamp::clip);
  }
};

// The lamp part sits after another base, so it does not start where the object starts.
struct Wiring {
  virtual ~Wiring() = default;
  double volts = 230;
};
// The order of the bases matters: with Wiring first, a write to brightness that skipped the
// pointer adjustment from WiredLamp to Lamp would land in the wrong memory, and volts shows
// whether the neighbour was hit.
class WiredLamp : public Wiring, public Lamp {
  QV_COMPONENT(WiredLamp)
 public:
  static void Register() { ComponentRegistry::Instance().Register<WiredLamp>("WiredLamp").Inherit<Lamp>(); }
};

// The gap leaves 1 as a number without an enumerator, which the reading test uses as a value to
// refuse.
enum class Weather { Sun = 0, Rain = 3 };

}  // namespace

// The specialization has to stand outside the unnamed namespace, in one that encloses platform,
// and before Forecast::Register uses the type; hence the namespace is closed and opened again.
template <>
struct platform::JsonEnumNames<Weather> {
  static constexpr std::pair<std::string_view, Weather> entries[] = {{"Sun", Weather::Sun}, {"Rain", Weather::Rain}};
};

namespace {

class Forecast : public Component {
  QV_COMPONENT(Forecast)
 public:
  Weather weather = Weather::Sun;

  static void Register() {
    ComponentRegistry::Instance().Register<Forecast>("Forecast").Field("weather", &Forecast::weather);
  }
};

class ComponentRegistryTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    DeskLamp::Register();
    ReadingLamp::Register();
    WiredLamp::Register();
    Forecast::Register();
  }

  // One object with one component of `type`, read from a template file.
  static std::unique_ptr<SceneObject> ReadOne(const std::string& type, const std::string& fields, std::string& error) {
    // Doubled braces come out as single ones, and fields is pasted in as raw JSON. Type Forecast
    // with fields {"weather": 3} gives {"objects": [{"components": [{"type": "Forecast", "fields":
    // {"weather": 3}}]}]}.
    return ReadTemplateFile(fmt::format(R"({{"objects": [{{"components": [{{"type": "{}", "fields": {}}}]}}]}})",
                                        type, fields),
                            "Prefabs/Lamp.json", error);
  }
};

TEST_F(ComponentRegistryTest, DerivedTypesReadTheFieldsTheirBasesBind) {
  std::string error;
  auto desk = ReadOne("DeskLamp", R"({"brightness": 3, "label": "desk", "armLength": 0.5})", error);
  ASSERT_NE(desk, nullptr) << error;
  EXPECT_EQ(desk->GetComponent<DeskLamp>()->brightness, 3);
  EXPECT_EQ(desk->GetComponent<DeskLamp>()->label, "desk");
  EXPECT_EQ(desk->GetComponent<DeskLamp>()->armLength, 0.5f);

  auto reading = ReadOne("ReadingLamp", R"({"brightness": 4, "label": "bed", "armLength": 2, "clip": true})", error);
  ASSERT_NE(reading, nullptr) << error;
  const ReadingLamp* r = reading->GetComponent<ReadingLamp>();
  EXPECT_EQ(r->brightness, 4);
  EXPECT_EQ(r->label, "bed");
  EXPECT_EQ(r->armLength, 2);
  EXPECT_TRUE(r->clip);

  auto wired = ReadOne("WiredLamp", R"({"brightness": 5, "label": "hall"})", error);
  ASSERT_NE(wired, nullptr) << error;
  const WiredLamp* w = wired->GetComponent<WiredLamp>();
  EXPECT_EQ(w->brightness, 5);
  EXPECT_EQ(w->label, "hall");
  EXPECT_EQ(w->volts, 230);  // the other base is left alone
}

TEST_F(ComponentRegistryTest, FieldsOfADerivedTypeStayItsOwn) {
  std::string error;
  EXPECT_EQ(ReadOne("DeskLamp", R"({"clip": true})", error), nullptr);
  EXPECT_NE(error.find("unknown field 'clip' of DeskLamp"), std::string::npos) << error;
  EXPECT_EQ(ReadOne("WiredLamp", R"({"armLength": 1})", error), nullptr);
  EXPECT_NE(error.find("unknown field 'armLength' of WiredLamp"), std::string::npos) << error;
}

TEST_F(ComponentRegistryTest, MethodsBoundOnABaseAreCalledByNameOnEveryDerivedType) {
  std::string error;
  const char* types[] = {"DeskLamp", "ReadingLamp", "WiredLamp"};
  for (const char* type : types) {
    SCOPED_TRACE(type);
    auto lamp = ReadOne(type, R"({"brightness": 8})", error);
    ASSERT_NE(lamp, nullptr) << error;
    // Asking for the plain Component hides the concrete type, so the call must find Dim from the
    // object itself; 8 halved gives 4.
    Component* c = lamp->GetComponent<Component>();
    ASSERT_TRUE(CallMethodByName(*c, "Dim"));
    EXPECT_EQ(dynamic_cast<Lamp*>(c)->brightness, 4);
  }
}

// SetUp has already registered both types, so these calls repeat it. A binding added twice would
// show as a repeated name, and sorting makes the check independent of binding order.
TEST_F(ComponentRegistryTest, RegisteringAgainKeepsOneBindingPerField) {
  DeskLamp::Register();
  ReadingLamp::Register();
  const ComponentType* type = ComponentRegistry::Instance().Find("ReadingLamp");
  ASSERT_NE(type, nullptr);
  std::vector<std::string> names;
  for (const FieldInfo& f : type->fields) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"armLength", "brightness", "clip", "label"}));
}

TEST_F(ComponentRegistryTest, EnumerationsReadTheNamesDeclaredBesideThem) {
  struct Case {
    const char* value;
    bool read;
    Weather expected;
  };
  // value is raw JSON, quoted for a name and bare for a number. Names match regardless of case, so
  // rAIN reads as Rain; a number must equal a declared enumerator, so 3 reads and 1 does not.
  // expected is not looked at when read is false.
  const Case cases[] = {
      {R"("Rain")", true, Weather::Rain},
      {R"("rAIN")", true, Weather::Rain},
      {"3", true, Weather::Rain},
      {"0", true, Weather::Sun},
      {R"("Snow")", false, Weather::Sun},
      {"1", false, Weather::Sun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    auto forecast = ReadOne("Forecast", fmt::format(R"({{"weather": {}}})", c.value), error);
    if (!c.read) {
      EXPECT_EQ(forecast, nullptr);
      EXPECT_NE(error.find("unknown value " + std::string(c.value)), std::string::npos) << error;
      continue;
    }
    ASSERT_NE(forecast, nullptr) << error;
    EXPECT_EQ(forecast->GetComponent<Forecast>()->weather, c.expected);
  }
}

}  // namespace

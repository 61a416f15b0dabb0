/*
 * Arranges child objects by angle: CollectChildren picks them in child order, Step derives the
 * angle between neighbours, and UpdateLayout walks that angle and writes local positions. OnStart
 * and SetRadius lay out at once. OnUpdate does so only when the number of collected children has
 * changed, which makes the other settings take effect at the next layout.
 */
#include "playspace/props/RadialLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Math.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

void RadialLayout::Register() {
  platform::ComponentRegistry::RegisterEnum<SpacingMode>({{"EvenSpacing", SpacingMode::EvenSpacing},
                                                          {"CustomStep", SpacingMode::CustomStep},
                                                          {"AutoSpacing", SpacingMode::AutoSpacing}});
  platform::ComponentRegistry::Instance()
      .Register<RadialLayout>("RadialLayout")
      .Field("radius", &RadialLayout::radius)
      .Field("startAngle", &RadialLayout::startAngle)
      .Field("maxAngle", &RadialLayout::maxAngle)
      .Field("minAngle", &RadialLayout::minAngle)
      .Field("spacingMode", &RadialLayout::spacingMode)
      .Field("customAngleStep", &RadialLayout::customAngleStep)
      .Field("maxSpreadAngle", &RadialLayout::maxSpreadAngle)
      .Field("includeInactiveChildren", &RadialLayout::includeInactiveChildren)
      .Field("updateInPlayMode", &RadialLayout::updateInPlayMode)
      .Field("autoUpdateOnChildChange", &RadialLayout::autoUpdateOnChildChange)
      .Method("UpdateLayout", &RadialLayout::UpdateLayout);
}

void RadialLayout::SetRadius(float value) {
  radius = value;
  UpdateLayout();
}

void RadialLayout::OnStart() { UpdateLayout(); }

void RadialLayout::OnUpdate() {
  if (!updateInPlayMode || !autoUpdateOnChildChange) return;
  const int count = static_cast<int>(CollectChildren().size());
  // Only the count is compared, so reordering children or swapping one for another does not
  // trigger a layout.
  if (count == lastChildCount) return;
  lastChildCount = count;
  UpdateLayout();
}

std::vector<platform::SceneObject*> RadialLayout::CollectChildren() const {
  std::vector<platform::SceneObject*> out;
  for (std::size_t i = 0; i < Object().ChildCount(); ++i) {
    platform::SceneObject* child = Object().Child(i);
    if (child && (includeInactiveChildren || child->ActiveInHierarchy())) out.push_back(child);
  }
  return out;
}

float RadialLayout::Step(int count) const {
  // With one child there are no gaps, and this return avoids dividing by zero below.
  if (count <= 1) return 0;
  const float gaps = static_cast<float>(count - 1);
  switch (spacingMode) {
    // Dividing by gaps rather than children puts a child at both ends: a span of 180 with 5
    // children gives steps of 45.
    case SpacingMode::EvenSpacing: return (maxAngle - minAngle) / gaps;
    case SpacingMode::CustomStep: return customAngleStep;
    // The cap of an eighth keeps small groups close together. With a spread of 180, 3 children get
    // 22.5 instead of 90, while 13 children get 15 and fill the spread.
    case SpacingMode::AutoSpacing: return std::min(maxSpreadAngle / gaps, maxSpreadAngle / 8);
  }
  return 0;
}

void RadialLayout::UpdateLayout() {
  const auto children = CollectChildren();
  layoutChildren->assign(children.begin(), children.end());
  if (children.empty()) return;
  const int n = static_cast<int>(children.size());
  const float step = Step(n);
  // AutoSpacing centres the fan on startAngle: 3 children at step 22.5 around 0 land at -22.5, 0
  // and 22.5. The other modes begin at startAngle.
  float angle = spacingMode == SpacingMode::AutoSpacing ? startAngle - step * static_cast<float>(n - 1) / 2 : startAngle;
  for (platform::SceneObject* child : children) {
    const float radians = glm::radians(angle);
    child->GetTransform().SetLocalPosition({std::cos(radians) * radius, std::sin(radians) * radius, 0});
    angle += step;
  }
}

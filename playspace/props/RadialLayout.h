/*
 * Declares a layout whose spacingMode decides which angle settings count, while radius and
 * startAngle apply in all modes.
 */
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Places the direct children of its object on a circle in its local x-y plane.
class RadialLayout : public platform::Component {
  QV_COMPONENT(RadialLayout)
 public:
  enum class SpacingMode { EvenSpacing = 0, CustomStep = 1, AutoSpacing = 2 };

  RadialLayout() = default;
  RadialLayout(const RadialLayout&) = default;
  static void Register();

  float radius = 5;
  float startAngle = 0;  // degrees
  // Used only by EvenSpacing, and only as the difference from minAngle; neither one is a limit on
  // the final angles.
  float maxAngle = 360;
  float minAngle = 0;
  SpacingMode spacingMode = SpacingMode::EvenSpacing;
  float customAngleStep = 45;
  float maxSpreadAngle = 180;
  bool includeInactiveChildren = false;
  bool updateInPlayMode = true;
  // Works only while updateInPlayMode is also true.
  bool autoUpdateOnChildChange = true;

  float Radius() const { return radius; }
  void SetRadius(float value);
  void UpdateLayout();

  void OnStart() override;
  void OnUpdate() override;

 private:
  std::vector<platform::SceneObject*> CollectChildren() const;
  float Step(int count) const;

  platform::Transient<std::vector<platform::Ref<platform::SceneObject>>> layoutChildren;
  // Written by OnUpdate alone; direct UpdateLayout calls leave it unchanged.
  int lastChildCount = 0;
};

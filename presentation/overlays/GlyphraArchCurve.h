#pragma once

#include "platform/anim/AnimationCurve.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class TextBase;
}

// Bends the characters of the text on its object along a curve: each character is lifted to
// the curve's height at its place across the text (times CurveScale × 10) and turned to follow
// the curve's slope there. Applied after the frame's updates, once, and again after each change
// of VertexCurve or CurveScale; a change of the text alone does not re-bend it, so the text must
// be in place before the first application. A text of no width stays as laid out.
class GlyphraArchCurve : public platform::Component {
  QV_COMPONENT(GlyphraArchCurve)
 public:
  static void Register();

  GlyphraArchCurve();
  GlyphraArchCurve(const GlyphraArchCurve&) = default;

  const platform::AnimationCurve& VertexCurve() const { return m_VertexCurve; }
  void SetVertexCurve(const platform::AnimationCurve& curve);
  float CurveScale() const { return m_CurveScale; }
  void SetCurveScale(float scale);
  bool NeedsUpdate() const { return m_NeedsUpdate; }

  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  bool TakeTextComponent();
  void ApplyCurve();
  void BendCharacters(platform::TextBase& text) const;

  platform::Transient<platform::Ref<platform::TextBase>> m_TextComponent;
  platform::AnimationCurve m_VertexCurve;
  float m_CurveScale = 1;
  bool m_NeedsUpdate = true;
};

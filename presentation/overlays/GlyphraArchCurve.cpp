/*
 * Bends laid-out text by moving the four vertices of each visible character. The setters only
 * raise a flag, and OnLateUpdate does the work, so several changes in one frame cost one bend. A
 * pass rebuilds the mesh, edits its vertices in place and then hands them back to the text, in
 * that order.
 */
#include "presentation/overlays/GlyphraArchCurve.h"

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/TextBase.h"

using platform::Vec3;

namespace {

// Two humps: height 2 at one quarter and three quarters of the width, 0 at both ends and in the
// middle. At curve scale 1 the peaks lift a character by 2 * 10 = 20 units.
constexpr platform::Keyframe kDefaultKeys[] = {{0, 0}, {0.25f, 2}, {0.5f, 0}, {0.75f, 2}, {1, 0}};
constexpr float kSlopeStep = 0.0001f;       // how far along the text the slope is sampled
constexpr float kHeightPerCurveUnit = 10;   // curve value 1 lifts a character 10 units
constexpr float kShortestTangent = 1e-5f;

// Exact comparison of the keys in order, so that setting an equal curve does not cause another
// bend.
bool SameKeys(const platform::AnimationCurve& a, const platform::AnimationCurve& b) {
  const auto& x = a.Keys();
  const auto& y = b.Keys();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].time != y[i].time || x[i].value != y[i].value || x[i].inTangent != y[i].inTangent ||
        x[i].outTangent != y[i].outTangent)
      return false;
  return true;
}

// Degrees from the x axis, counter-clockwise, 0..360; a zero tangent gives 270.
float TangentAngle(glm::vec2 tangent) {
  float length = glm::length(tangent);
  glm::vec2 unit = length > kShortestTangent ? tangent / length : glm::vec2(0);
  // Rounding can leave a unit vector's x slightly beyond 1, where acos would return NaN.
  float angle = glm::degrees(std::acos(glm::clamp(unit.x, -1.0f, 1.0f)));
  // acos covers only 0 to 180, so the sign of y picks the half: (1, 1) gives 45 and (1, -1) gives
  // 315. A level tangent gives 360, the same rotation as 0.
  return unit.y > 0 ? angle : 360 - angle;
}

}  // namespace

GlyphraArchCurve::GlyphraArchCurve() : m_VertexCurve(kDefaultKeys) {}

void GlyphraArchCurve::SetVertexCurve(const platform::AnimationCurve& curve) {
  if (SameKeys(curve, m_VertexCurve)) return;
  m_VertexCurve = curve;
  m_NeedsUpdate = true;
}

void GlyphraArchCurve::SetCurveScale(float scale) {
  if (scale == m_CurveScale) return;
  m_CurveScale = scale;
  m_NeedsUpdate = true;
}

void GlyphraArchCurve::OnCreate() { TakeTextComponent(); }

void GlyphraArchCurve::OnLateUpdate() {
  if (!m_NeedsUpdate) return;
  ApplyCurve();
  // Cleared even when ApplyCurve returned early, so a missing text component is not logged again
  // on each frame.
  m_NeedsUpdate = false;
}

bool GlyphraArchCurve::TakeTextComponent() {
  // A handle that is still valid is reused; otherwise the lookup is repeated, which lets a text
  // added after creation be found.
  if (m_TextComponent->Get()) return true;
  *m_TextComponent = GetComponent<platform::TextBase>();
  if (m_TextComponent->Get()) return true;
  platform::Log::Error("GlyphraArchCurve: No Glyphra component found on " + Object().Name());
  return false;
}

void GlyphraArchCurve::ApplyCurve() {
  if (!TakeTextComponent()) return;
  platform::TextBase& text = **m_TextComponent;
  // The characters start from the plain layout, not from an earlier bend. Our curve already
  // holds its end values outside its keys.
  text.ForceMeshUpdate();
  if (text.TextInfo().characterCount == 0) return;
  BendCharacters(text);
  text.UpdateVertexData();
}

void GlyphraArchCurve::BendCharacters(platform::TextBase& text) const {
  platform::TextInfo& info = text.TextInfo();
  const Vec3 extents = info.bounds.Extents();
  const float minX = info.bounds.center.x - extents.x;
  const float width = 2 * extents.x;
  // Places across the text are fractions of its width: a text with none stays unbent.
  if (!(width > 0)) return;
  const float lift = m_CurveScale * kHeightPerCurveUnit;
  for (const platform::CharacterInfo& c : info.characterInfo) {
    // A character that is not drawn has no quad to move.
    if (!c.isVisible || c.vertexIndex < 0) continue;
    std::vector<Vec3>& vertices = info.meshInfo[static_cast<std::size_t>(c.materialIndex)].vertices;
    Vec3* quad = &vertices[static_cast<std::size_t>(c.vertexIndex)];
    const float mid = (quad[0].x + quad[2].x) / 2;
    const Vec3 anchor(mid, c.baseline, 0);
    // Position as a fraction of the width: with minX -50 and width 100, a character centred at 0
    // samples the curve at 0.5.
    const float x0 = (mid - minX) / width;
    const float x1 = x0 + kSlopeStep;
    const float y0 = m_VertexCurve.Evaluate(x0) * lift;
    const float y1 = m_VertexCurve.Evaluate(x1) * lift;
    // The run works out to kSlopeStep * width, 0.01 for a width of 100, which puts it in the same
    // units as the rise y1 - y0.
    const float angle = TangentAngle({x1 * width + minX - mid, y1 - y0});
    glm::mat4 bend = glm::translate(glm::mat4(1), Vec3(0, y0, 0));
    // Multiplied on the right, so a vertex is turned first and then lifted straight up, not along
    // its tilted axis.
    bend = glm::rotate(bend, glm::radians(angle), Vec3(0, 0, 1));
    // Subtracting the anchor makes the character turn about the middle of its baseline instead of
    // the text's origin; adding it back restores its place.
    for (int k = 0; k < 4; ++k) quad[k] = Vec3(bend * glm::vec4(quad[k] - anchor, 1)) + anchor;
  }
}

void GlyphraArchCurve::Register() {
  platform::ComponentRegistry::Instance()
      .Register<GlyphraArchCurve>("GlyphraArchCurve")
      .Field("m_CurveScale", &GlyphraArchCurve::m_CurveScale);
}

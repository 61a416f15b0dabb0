/*
 * Builds tweens from a getter and a setter, tied to the component's object. The alpha tweens keep
 * a Ref and check it at each read and write, so a component that is gone reads as 0 and takes no
 * writes.
 */
#include "platform/ui/UiTweens.h"

#include "platform/anim/Tweens.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/TextBase.h"

namespace platform::Tweens {

Tween MaterialColor(Renderer& renderer, Color to, float duration) {
  std::shared_ptr<Material> material = renderer.GetMaterial();
  // Without a material the caller gets a default-constructed Tween, with nothing to animate.
  if (!material) return {};
  // The material is held by the tween so the write stays valid even if the slot is swapped.
  Tween t = ToColor(
      Ref<SceneObject>(&renderer.Object()), [material] { return material->GetColor(); },
      [material](Color c) { material->SetColor(c); }, to, duration);
  t.SetTarget(material.get());
  return t;
}

Tween FadeAlpha(FadeGroup& group, float to, float duration) {
  Ref<FadeGroup> g(&group);
  return ToFloat(
      Ref<SceneObject>(&group.Object()), [g] { return g ? g->Alpha() : 0.0f; },
      [g](float a) {
        if (g) g->SetAlpha(a);
      },
      to, duration);
}

Tween TextAlpha(TextBase& text, float to, float duration) {
  Ref<TextBase> t(&text);
  return ToFloat(
      Ref<SceneObject>(&text.Object()), [t] { return t ? t->Alpha() : 0.0f; },
      [t](float a) {
        if (t) t->SetAlpha(a);
      },
      to, duration);
}

}  // namespace platform::Tweens

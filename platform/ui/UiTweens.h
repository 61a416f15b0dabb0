#pragma once

#include "platform/anim/Tween.h"
#include "platform/base/Math.h"

namespace platform {

class FadeGroup;
class Renderer;
class TextBase;

// Tweens of the properties that live on components rather than on the transform. Each is
// owned by the component's object and dies with it.
namespace Tweens {

// The renderer's own material colour; killed by KillTarget(material) as well.
Tween MaterialColor(Renderer& renderer, Color to, float duration);
Tween FadeAlpha(FadeGroup& group, float to, float duration);
Tween TextAlpha(TextBase& text, float to, float duration);

}  // namespace Tweens
}  // namespace platform

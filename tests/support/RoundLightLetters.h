#pragma once

#include <string>

#include "platform/scene/SceneObject.h"

namespace testsupport {

// The round lights under `container`, one letter each: '-' hidden, 'o' off, 'C' current,
// 'D' done, '?' anything else.
inline std::string RoundLightLetters(const platform::SceneObject& container) {
  std::string out;
  for (std::size_t i = 0; i < container.ChildCount(); ++i) {
    const platform::SceneObject* light = container.Child(i);
    if (!light->ActiveSelf()) {
      out += '-';
      continue;
    }
    const platform::SceneObject* off = light->FindChild("Sphere_off");
    const platform::SceneObject* current = light->FindChild("Sphere_currentRound");
    const platform::SceneObject* done = light->FindChild("Sphere_roundComplete");
    if (!off || !current || !done) return "light without its looks";
    const int shown = off->ActiveSelf() + current->ActiveSelf() + done->ActiveSelf();
    out += shown != 1 ? '?' : off->ActiveSelf() ? 'o' : current->ActiveSelf() ? 'C' : 'D';
  }
  return out;
}

}  // namespace testsupport

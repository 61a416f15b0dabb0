#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "platform/base/Math.h"

class DraggableObject;
class DropZone;

namespace Quorvel::Autoplay {

class ScriptedChild;

// What the scripted child remembers across the rounds of one level.
struct LevelMemory {
  std::set<std::string> splitsMade;  // compose/decompose splits, as "2+3=5"
};

// How the scripted child plays one kind of round: where each loose object goes and which number
// answers the round's question, while the child does the pointer work; or, for a round that goes
// by its own steps (a confirm button, objects thrown back), the child's whole turn through Act.
class RoundPlay {
 public:
  virtual ~RoundPlay() = default;
  // Takes the child's turn when this round is played by its own steps; false leaves the turn to
  // the child's answering, counting and dragging, which ask the choices below.
  virtual bool Act(ScriptedChild& /*child*/) { return false; }
  // The choices the child's own steps ask; a play that takes every turn leaves them as they are.
  // True while the zones still need objects.
  virtual bool WantsMore(const std::vector<DropZone*>& /*zones*/) { return false; }
  // Where to drop this loose object (one of `loose`, the objects outside the zones); nothing to
  // leave it where it is.
  virtual std::optional<platform::Vec3> DropPoint(const DraggableObject& /*item*/,
                                                  const std::vector<DraggableObject*>& /*loose*/,
                                                  const std::vector<DropZone*>& /*zones*/) {
    return std::nullopt;
  }
  // An object to take back out of the zones when the round cannot be finished from here (one
  // bounced or was pushed in); null when none needs to come out.
  virtual DraggableObject* TakeOut(const std::vector<DraggableObject*>& /*loose*/,
                                   const std::vector<DropZone*>& /*zones*/) {
    return nullptr;
  }
  // The numbers that answer the round's question, in the order they are entered.
  virtual std::vector<int> Answer(const std::vector<DropZone*>& /*zones*/) const { return {}; }
};

// The way of playing the level's objective, or null for the counting play built into the child.
std::unique_ptr<RoundPlay> MakeRoundPlay(const Config::LevelData& level, std::shared_ptr<const Config::RoundData> round,
                                         LevelMemory& memory);

// A point in the zone for its n-th object, each a little apart from the last.
platform::Vec3 DropPointIn(const DropZone& zone, int n);
// A point in the zone for its next object, apart from those already there.
platform::Vec3 NextPointIn(const DropZone& zone);

}  // namespace Quorvel::Autoplay

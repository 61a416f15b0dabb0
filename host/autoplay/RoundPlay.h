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

// What the scripted child remembers across the rounds of one level.
struct LevelMemory {
  std::set<std::string> splitsMade;  // compose/decompose splits, as "2+3=5"
};

// How the scripted child plays one kind of round: where each loose object goes and which number
// answers the round's question. The child itself does the pointer work.
class RoundPlay {
 public:
  virtual ~RoundPlay() = default;
  // True while the zones still need objects.
  virtual bool WantsMore(const std::vector<DropZone*>& zones) = 0;
  // Where to drop this loose object (one of `loose`, the objects outside the zones); nothing to
  // leave it where it is.
  virtual std::optional<platform::Vec3> DropPoint(const DraggableObject& item, const std::vector<DraggableObject*>& loose,
                                                  const std::vector<DropZone*>& zones) = 0;
  // An object to take back out of the zones when the round cannot be finished from here (one
  // bounced or was pushed in); null when none needs to come out.
  virtual DraggableObject* TakeOut(const std::vector<DraggableObject*>& loose, const std::vector<DropZone*>& zones) = 0;
  // The numbers that answer the round's question, in the order they are entered.
  virtual std::vector<int> Answer(const std::vector<DropZone*>& zones) const = 0;
};

// The way of playing the level's objective, or null for the counting play built into the child.
std::unique_ptr<RoundPlay> MakeRoundPlay(const Config::LevelData& level, std::shared_ptr<const Config::RoundData> round,
                                         LevelMemory& memory);

// A point in the zone for its next object, a little apart from those already there.
platform::Vec3 NextPointIn(const DropZone& zone);

}  // namespace Quorvel::Autoplay

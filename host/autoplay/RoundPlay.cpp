/*
 * Picks the strategy object for a round from the level's objective, and lays out drop points
 * inside a zone for the strategies and the child to share.
 */
#include "host/autoplay/RoundPlay.h"

#include <algorithm>

#include "host/autoplay/AddSubtractPlay.h"
#include "host/autoplay/ComposeDecomposePlay.h"
#include "host/autoplay/FluencyPlay.h"
#include "host/autoplay/GroupsPlay.h"
#include "host/autoplay/TenFramePlay.h"
#include "playspace/DropZone.h"

namespace Quorvel::Autoplay {

std::unique_ptr<RoundPlay> MakeRoundPlay(const Config::LevelData& level, std::shared_ptr<const Config::RoundData> round,
                                         LevelMemory& memory) {
  switch (level.learningObjectiveType) {
    case Config::LearningObjectiveType::TenFrame: return std::make_unique<TenFramePlay>(std::move(round));
    case Config::LearningObjectiveType::Groups: return std::make_unique<GroupsPlay>(std::move(round));
    case Config::LearningObjectiveType::ComposeDecompose:
      return std::make_unique<ComposeDecomposePlay>(level, std::move(round), memory);
    case Config::LearningObjectiveType::Fluency: return std::make_unique<FluencyPlay>();
    case Config::LearningObjectiveType::Counting: return nullptr;
    default: return std::make_unique<AddSubtractPlay>();  // as the game plays every other objective
  }
}

// Points lie on a 3 by 3 grid raised 0.5 above the zone's centre: n % 3 picks the x column and (n
// / 3) % 3 the z row. With extents of 2 and 4 the spread is 1, so n = 0 gives (-1, 0.5, -1), n = 4
// the middle, and n = 9 starts over at the first point.
platform::Vec3 DropPointIn(const DropZone& zone, int n) {
  const platform::Bounds bounds = zone.GetVolumeBounds();
  const float spread = 0.5f * std::min(bounds.Extents().x, bounds.Extents().z);
  return bounds.center +
         platform::Vec3(static_cast<float>(n % 3 - 1) * spread, 0.5f, static_cast<float>((n / 3) % 3 - 1) * spread);
}

platform::Vec3 NextPointIn(const DropZone& zone) { return DropPointIn(zone, zone.GetDroppedItemCount()); }

}  // namespace Quorvel::Autoplay

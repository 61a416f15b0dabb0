#pragma once

#include <memory>

#include "host/autoplay/RoundPlay.h"

namespace Quorvel::Autoplay {

// Compose/decompose rounds: every object goes into the zones by a split the child has not made
// yet in this level (each zone its share when the split must be even); the answer is the share
// at PS and the zone counts at K.
class ComposeDecomposePlay : public RoundPlay {
 public:
  ComposeDecomposePlay(const Config::LevelData& level, std::shared_ptr<const Config::RoundData> round,
                       LevelMemory& memory);
  bool WantsMore(const std::vector<DropZone*>& zones) override;
  std::optional<platform::Vec3> DropPoint(const DraggableObject& item, const std::vector<DraggableObject*>& loose,
                                                  const std::vector<DropZone*>& zones) override;
  DraggableObject* TakeOut(const std::vector<DraggableObject*>& loose, const std::vector<DropZone*>& zones) override;
  std::vector<int> Answer(const std::vector<DropZone*>& zones) const override;

  // The first split of `total` over `zones` zones, every zone holding at least one object, that
  // is not in `made`; an even split when `even`.
  static std::vector<int> ChooseSplit(int total, int zones, bool even, const std::set<std::string>& made);

 private:
  void Plan(std::size_t zones);

  Config::PlayerDifficultyLevel difficulty_;
  std::shared_ptr<const Config::RoundData> round_;
  LevelMemory& memory_;
  std::vector<int> plan_;
};

}  // namespace Quorvel::Autoplay

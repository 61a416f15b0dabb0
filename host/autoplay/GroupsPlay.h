#pragma once

#include <memory>

#include "host/autoplay/RoundPlay.h"

namespace Quorvel::Autoplay {

// Groups rounds: groups go into the zones in turn while they still fit under the target, so the
// values add up to it exactly; the answer is the target.
class GroupsPlay : public RoundPlay {
 public:
  explicit GroupsPlay(std::shared_ptr<const Config::RoundData> round);
  bool WantsMore(const std::vector<DropZone*>& zones) override;
  std::optional<platform::Vec3> DropPoint(const DraggableObject& item, const std::vector<DraggableObject*>& loose,
                                                  const std::vector<DropZone*>& zones) override;
  DraggableObject* TakeOut(const std::vector<DraggableObject*>& loose, const std::vector<DropZone*>& zones) override;
  std::vector<int> Answer(const std::vector<DropZone*>& zones) const override;

 private:
  int target_ = 0;
  int drops_ = 0;
};

}  // namespace Quorvel::Autoplay

#pragma once

#include <memory>

#include "host/autoplay/RoundPlay.h"

namespace Quorvel::Autoplay {

// Ten-frame rounds: one object into each empty cell, left to right, until the frame holds the
// target; the question's answer is the equation's missing addend.
class TenFramePlay : public RoundPlay {
 public:
  explicit TenFramePlay(std::shared_ptr<const Config::RoundData> round);
  bool WantsMore(const std::vector<DropZone*>& zones) override;
  std::optional<platform::Vec3> DropPoint(const DraggableObject& item, const std::vector<DraggableObject*>& loose,
                                                  const std::vector<DropZone*>& zones) override;
  DraggableObject* TakeOut(const std::vector<DraggableObject*>& loose, const std::vector<DropZone*>& zones) override;
  std::vector<int> Answer(const std::vector<DropZone*>& zones) const override;

  // The missing addend of "a + ? = r" or "? + b = r"; the frame's target for any other form.
  static int MissingAddend(const std::string& equation, int fallback);

 private:
  std::shared_ptr<const Config::RoundData> round_;
  int target_ = 1;
};

}  // namespace Quorvel::Autoplay

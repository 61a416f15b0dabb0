/*
 * Fills the frame to a count fixed at construction and works out the number to press. WantsMore,
 * TakeOut and DropPoint look at the zones afresh on each call, so no drag has to be remembered
 * here. Answer reads the equation text alone and ignores what the cells hold.
 */
#include "host/autoplay/TenFramePlay.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"

namespace Quorvel::Autoplay {

namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool ReadInt(std::string_view s, int& out) {
  // std::from_chars skips no leading spaces, hence the trim; the end check refuses leftovers, so "
  // 7 " reads as 7 while "7 x" fails.
  s = Trim(s);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size();
}

int HeldInZones(const std::vector<DropZone*>& zones) {
  int sum = 0;
  for (DropZone* zone : zones) sum += zone ? zone->GetDroppedItemCount() : 0;
  return sum;
}

}  // namespace

TenFramePlay::TenFramePlay(std::shared_ptr<const Config::RoundData> round) : round_(std::move(round)) {
  const int sum = round_ ? round_->tenFrameTarget + round_->initialCountForObjectsInDropZone : 0;
  // A target of 3 with 4 already in place gives 7; 8 with 5 gives 13, cut to 10; a missing round
  // gives 1.
  target_ = std::clamp(sum, 1, 10);
}

bool TenFramePlay::WantsMore(const std::vector<DropZone*>& zones) { return HeldInZones(zones) < target_; }

DraggableObject* TenFramePlay::TakeOut(const std::vector<DraggableObject*>&, const std::vector<DropZone*>& zones) {
  if (HeldInZones(zones) <= target_) return nullptr;
  // Goes backwards in the order of the list, not by x. Prefilled objects are passed over, so the
  // result can be null even above the target.
  for (auto it = zones.rbegin(); it != zones.rend(); ++it)
    if (*it)
      for (DraggableObject* item : (*it)->GetDroppedItems())
        if (item && !item->IsFromPrefilledManipulatives()) return item;
  return nullptr;
}

std::optional<platform::Vec3> TenFramePlay::DropPoint(const DraggableObject&, const std::vector<DraggableObject*>&,
                                                       const std::vector<DropZone*>& zones) {
  std::vector<DropZone*> cells(zones.begin(), zones.end());
  // Nulls must go before the sort, whose comparison dereferences both cells.
  std::erase(cells, nullptr);
  std::sort(cells.begin(), cells.end(), [](DropZone* a, DropZone* b) {
    return a->GetTransform().Position().x < b->GetTransform().Position().x;
  });
  for (DropZone* cell : cells)
    if (cell->GetDroppedItemCount() == 0) return cell->GetVolumeBounds().center + platform::Vec3(0, 0.5f, 0);
  return std::nullopt;
}

int TenFramePlay::MissingAddend(const std::string& equation, int fallback) {
  const std::string_view s(equation);
  const auto eq = s.find('=');
  if (eq == std::string_view::npos) return fallback;
  int r = 0;
  if (!ReadInt(s.substr(eq + 1), r)) return fallback;
  const std::string_view left = s.substr(0, eq);
  const auto plus = left.find('+');
  if (plus == std::string_view::npos) return fallback;
  const std::string_view a = Trim(left.substr(0, plus)), b = Trim(left.substr(plus + 1));
  int known = 0;
  const bool read = (a == "?" && ReadInt(b, known)) || (b == "?" && ReadInt(a, known));
  // "3 + ? = 10" gives 10 - 3 = 7. The subtraction is done in long long because 2147483647 - (-1)
  // does not fit an int; such a result yields the fallback.
  const long long answer = static_cast<long long>(r) - known;
  if (!read || answer < std::numeric_limits<int>::min() || answer > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(answer);
}

std::vector<int> TenFramePlay::Answer(const std::vector<DropZone*>&) const {
  if (!round_) return {0};
  return {MissingAddend(round_->equationString, round_->tenFrameTarget)};
}

}  // namespace Quorvel::Autoplay

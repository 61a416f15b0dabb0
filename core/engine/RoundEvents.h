#pragma once

#include <memory>
#include <string_view>

#include "core/config/RoundData.h"
#include "core/engine/RoundResult.h"
#include "platform/base/Event.h"

namespace Quorvel::Engine {

// The hub through which the round flow tells the rest of the game what happens, without the
// raisers knowing who listens. Each Trigger builds a fresh argument record, calls the listeners
// in subscription order, logs one line and shields its raiser from a failing listener. Main
// thread only.
//
// Subscribe with the owner's life as guard, and keep the token for as long as the owner lives:
//   subs += RoundEvents::OnRoundStart.Subscribe([this](const auto& e) { ... }, Life());
// A listener whose owner is gone is skipped, even within the raise that destroyed it.
class RoundEvents {
 public:
  struct EventArgs {};

  class RoundInitEventArgs : public EventArgs {
   public:
    explicit RoundInitEventArgs(int totalRounds) : totalRounds_(totalRounds) {}
    int TotalRounds() const { return totalRounds_; }

   private:
    int totalRounds_;
  };

  class RoundStartEventArgs : public EventArgs {
   public:
    RoundStartEventArgs(int roundIndex, std::shared_ptr<Config::RoundData> roundData)
        : roundIndex_(roundIndex), roundData_(std::move(roundData)) {}
    int RoundIndex() const { return roundIndex_; }  // 0-based
    const std::shared_ptr<Config::RoundData>& RoundData() const { return roundData_; }

   private:
    int roundIndex_;
    std::shared_ptr<Config::RoundData> roundData_;
  };

  class RoundCompleteEventArgs : public EventArgs {
   public:
    RoundCompleteEventArgs(int roundIndex, RoundResult result, std::shared_ptr<Config::RoundData> roundData)
        : roundIndex_(roundIndex), result_(result), roundData_(std::move(roundData)) {}
    int RoundIndex() const { return roundIndex_; }  // 0-based
    RoundResult Result() const { return result_; }
    const std::shared_ptr<Config::RoundData>& RoundData() const { return roundData_; }

   private:
    int roundIndex_;
    RoundResult result_;
    std::shared_ptr<Config::RoundData> roundData_;
  };

  class AllRoundsCompleteEventArgs : public EventArgs {
   public:
    explicit AllRoundsCompleteEventArgs(int totalRounds) : totalRounds_(totalRounds) {}
    int TotalRounds() const { return totalRounds_; }

   private:
    int totalRounds_;
  };

  class CorrectAnswerEventArgs : public EventArgs {
   public:
    explicit CorrectAnswerEventArgs(std::shared_ptr<Config::RoundData> roundData) : roundData_(std::move(roundData)) {}
    const std::shared_ptr<Config::RoundData>& RoundData() const { return roundData_; }

   private:
    std::shared_ptr<Config::RoundData> roundData_;
  };

  class IncorrectAnswerEventArgs : public EventArgs {
   public:
    explicit IncorrectAnswerEventArgs(std::shared_ptr<Config::RoundData> roundData)
        : roundData_(std::move(roundData)) {}
    const std::shared_ptr<Config::RoundData>& RoundData() const { return roundData_; }

   private:
    std::shared_ptr<Config::RoundData> roundData_;
  };

  class CharacterEventArgs : public EventArgs {};

  inline static platform::Event<const RoundInitEventArgs&> OnRoundInit;
  inline static platform::Event<const RoundStartEventArgs&> OnRoundStart;
  inline static platform::Event<const RoundCompleteEventArgs&> OnRoundComplete;
  inline static platform::Event<const AllRoundsCompleteEventArgs&> OnAllRoundsComplete;
  inline static platform::Event<const CorrectAnswerEventArgs&> OnCorrectAnswer;
  inline static platform::Event<const IncorrectAnswerEventArgs&> OnIncorrectAnswer;
  inline static platform::Event<const CharacterEventArgs&> OnNumberInputShown;
  inline static platform::Event<const CharacterEventArgs&> OnNumberInputHidden;
  inline static platform::Event<const CharacterEventArgs&> OnCorrectDrop;
  inline static platform::Event<const CharacterEventArgs&> OnIncorrectDrop;

  static void TriggerRoundInit(int totalRounds);
  static void TriggerRoundStart(int roundIndex, std::shared_ptr<Config::RoundData> roundData);
  static void TriggerRoundComplete(int roundIndex, RoundResult result, std::shared_ptr<Config::RoundData> roundData);
  static void TriggerAllRoundsComplete(int totalRounds);
  static void TriggerCorrectAnswer(std::shared_ptr<Config::RoundData> roundData);
  static void TriggerIncorrectAnswer(std::shared_ptr<Config::RoundData> roundData);
  static void TriggerNumberInputShown();
  static void TriggerNumberInputHidden();
  static void TriggerCorrectDrop();
  static void TriggerIncorrectDrop();
};

}  // namespace Quorvel::Engine

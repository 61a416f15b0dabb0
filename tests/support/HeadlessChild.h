#pragma once

#include <string>

#include "host/autoplay/ScriptedChild.h"
#include "tests/support/HeadlessWorld.h"

namespace testsupport {

// The scripted child on a headless world, which it steps itself until the level ends.
class HeadlessChild : public Quorvel::Autoplay::ScriptedChild {
 public:
  explicit HeadlessChild(HeadlessWorld& game) : ScriptedChild(game.World()), game_(game) {}

  // Steps the game until the level signals its completion; false with `failure` (what the child
  // was waiting for) when `maxGameSeconds` of game time pass first.
  bool PlayLevel(double maxGameSeconds, std::string& failure);

 private:
  HeadlessWorld& game_;
};

}  // namespace testsupport

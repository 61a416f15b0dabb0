#pragma once

#include <string>
#include <vector>

namespace Quorvel::Autoplay {
class HostSession;
}

namespace quorvel_app {

// Each returns the process exit code.
int RunPlaythrough(int argc, char** argv);
// Development commands: the level list, and the launch scaffold with the sample cube activity.
int RunLevels(int argc, char** argv);
int RunLevelPlaythrough(const std::string& level, std::vector<int> wrongAnswers, double maxLevelSeconds);
int RunSample(int argc, char** argv);
int RunPlay(int argc, char** argv);
// The end of a playthrough on a session whose level has started: waits for the completion
// within maxLevelSeconds of game time, then cleans the activity up; the exit code.
int FinishPlaythrough(Quorvel::Autoplay::HostSession& session, double maxLevelSeconds);

}  // namespace quorvel_app

#pragma once

namespace quorvel_app {

// Each returns the process exit code.
int RunPlaythrough(int argc, char** argv);
int RunPlay(int argc, char** argv);

}  // namespace quorvel_app

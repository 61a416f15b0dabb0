#include <cstdio>

#include "apps/quorvel/Commands.h"

namespace quorvel_app {
int RunSample(int, char**) {
  std::fprintf(stderr, "quorvel sample: not available in this build yet\n");
  return 1;
}
}  // namespace quorvel_app

/*
 * Maps the first command-line word to a handler and uses that handler's return value as the
 * process exit code. Handlers receive argc and argv unchanged, so the command word is still at
 * index 1 when they read their own options. A missing or unknown command, or a request for help,
 * ends in the same usage text, and the stream it is written to also decides the exit code.
 */
#include <cstdio>
#include <cstring>
#include <string_view>

#include "apps/quorvel/Commands.h"
#include "apps/quorvel/HostCommand.h"

namespace {

int PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: quorvel <command> [arguments]\n"
      "\n"
      "commands:\n"
      "  play [START.json] [--autoplay] [--screenshot FILE --at SECONDS] [--frames DIR]\n"
      "       [--size WxH]\n"
      "                           play a level in a window (the sample level by default);\n"
      "                           --autoplay lets the scripted child play; --screenshot writes\n"
      "                           the frame SECONDS of game time after the first round started\n"
      "                           as a PNG and exits; --frames\n"
      "                           plays offscreen and writes a PNG of each round's start\n"
      "  host [--content DIR] [--fast] [--autoplay]\n"
      "                           talk the host protocol: one host message per input line,\n"
      "                           one JSON line per outgoing call (--autoplay: the scripted\n"
      "                           child plays each level)\n"
      "  playthrough START.json [--wrong N] [--max-seconds S]\n"
      "                           play a start document headless and fast with the scripted\n"
      "                           child (N wrong answers first in every round): every host\n"
      "                           message as a JSON line on stdout, the rounds on stderr;\n"
      "                           fails when the level has not ended after S s of game time\n"
      "                           (900 by default)\n"
      "  levels                   development: print the level list as its rows show it\n"
      "  playthrough --level NAME [--wrong N] [--max-seconds S]\n"
      "                           development: pick the level in the level list and play it\n"
      "                           headless as above\n"
      "  sample [--seconds S]     development: launch the sample cube activity with the launch\n"
      "                           scaffold, run it S game seconds (5 by default), close it; every\n"
      "                           host message as a JSON line on stdout\n",
      out);
  // The stream doubles as the success flag: asked-for help goes to stdout and gives 0, while usage
  // shown after a mistake goes to stderr and gives 2. Scripts can therefore tell "quorvel help"
  // from a bare "quorvel".
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before argv[1] is read: with no arguments that entry is null, and building a
  // string_view from null is undefined.
  if (argc < 2) return PrintUsage(stderr);
  std::string_view command = argv[1];
  if (command == "help" || command == "--help" || command == "-h") return PrintUsage(stdout);
  if (command == "host") return RunHostCommand(argc, argv);
  if (command == "play") return quorvel_app::RunPlay(argc, argv);
  if (command == "playthrough") return quorvel_app::RunPlaythrough(argc, argv);
  if (command == "levels") return quorvel_app::RunLevels(argc, argv);
  if (command == "sample") return quorvel_app::RunSample(argc, argv);
  // Reached when no name above matched exactly, case included. Passes argv[1] because %s needs a
  // null-terminated string, which a string_view does not promise.
  std::fprintf(stderr, "quorvel: '%s' is not available in this build yet\n\n", argv[1]);
  return PrintUsage(stderr);
}

#pragma once

// `quorvel host [--content DIR] [--fast] [--autoplay]`: the host protocol over stdin and stdout.
// Exit codes: 0 when the input ends after a cleanup answer, or after SIGTERM, SIGINT or SIGHUP
// once the activity is cleaned up; 1 when the input ends without a cleanup answer, when stdout
// closes (the activity is cleaned up first) or when a cleanup of its own does not finish; 2 for
// bad arguments.
int RunHostCommand(int argc, char** argv);

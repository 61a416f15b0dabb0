#pragma once

// `quorvel host [--content DIR] [--fast]`: the host protocol over stdin and stdout.
int RunHostCommand(int argc, char** argv);

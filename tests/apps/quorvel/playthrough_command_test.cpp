/*
 * Gives `quorvel playthrough` documents that hold no playable level and checks that each is
 * refused with exit code 1 and a reason on stderr. Each run goes through the shell with a time
 * limit, and its exit code and stderr text come back in a PlaythroughRun.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config/CidWrapper.h"
#include "tests/support/TempFolder.h"

namespace {

// The exit code stays -1 when the command could not be run or did not exit normally, so it cannot
// be mistaken for the expected 1.
struct PlaythroughRun {
  int exitCode = -1;
  std::string errors;
};

// Runs `quorvel playthrough` on a file, bounded in real time so a hang fails instead of waiting.
PlaythroughRun Playthrough(const std::filesystem::path& document, const std::filesystem::path& folder) {
  const auto err = folder / "err.txt";
  // The quotes keep paths with spaces in one piece. Each run truncates err.txt, so no text from an
  // earlier case can satisfy a later one.
  const std::string command = std::string("timeout 120 '") + QUORVEL_APP_BINARY + "' playthrough '" +
                              document.string() + "' > /dev/null 2> '" + err.string() + "'";
  PlaythroughRun run;
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code itself. When the time runs out, `timeout`
  // exits with 124, which also differs from 1.
  if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  run.errors = text.str();
  return run;
}

// A document the game would never start from is refused with the reason, at once.
TEST(PlaythroughDocument, AnOverSizeOrUnreadableDocumentIsRefusedWithItsReason) {
  testsupport::TempFolder temp;
  struct Case {
    const char* name;
    std::string reason;  // what the one error line says
  };
  // Sparse: the file is never read, so its bytes need not exist.
  const auto huge = temp.Path() / "huge.json";
  { std::ofstream(huge).put(' '); }
  // One byte above the maximum is the smallest size that must be refused. The file is created
  // first because resize_file works only on an existing one.
  std::filesystem::resize_file(huge, Quorvel::CidWrapper::kMaxDocumentBytes + 1);
  testsupport::WriteText(temp.Path() / "kind.json", R"({"activity_info":{"level_data":{"difficulty":{}}}})");
  testsupport::WriteText(temp.Path() / "broken.json", R"({"activity_info":)");
  testsupport::WriteText(temp.Path() / "null.json", "null");
  testsupport::WriteText(temp.Path() / "empty.json", "");
  const Case cases[] = {
      {"huge.json", "huge.json: The start document is " + std::to_string(Quorvel::CidWrapper::kMaxDocumentBytes + 1) +
                        " bytes long; a start document may be at most " +
                        std::to_string(Quorvel::CidWrapper::kMaxDocumentBytes) + " bytes."},
      {"kind.json", "kind.json is not a start document the game can read: Cannot read an object {...} as an "
                    "enumeration. Path 'activity_info.level_data.difficulty'."},
      {"broken.json", "broken.json is not a start document the game can read: [json.exception.parse_error"},
      {"null.json", "null.json holds no level"},
      {"empty.json", "empty.json holds no level"},
      {"missing.json", "cannot read "},
  };
  // "missing.json" is the one name never written above, so it covers a file that cannot be opened.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaythroughRun run = Playthrough(temp.Path() / c.name, temp.Path());
    EXPECT_EQ(run.exitCode, 1);
    // The prefix and the reason are looked for separately, because the document's folder can stand
    // between them and changes with each run.
    EXPECT_NE(run.errors.find("quorvel playthrough: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
  }
}

}  // namespace

#pragma once

// The start documents of examples/, as tests read them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

// One start document of examples/, whole; empty when it cannot be read.
inline std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}


// The rows the development level list should show for the start documents in examples/: one
// "name (rounds)" row per document, in name order. Read from the folder itself, so a sample added
// without its level asset is noticed.
inline std::vector<std::string> ExampleLevelRows() {
  std::vector<std::string> rows;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVEL_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const auto document = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    std::size_t rounds = 0;
    if (document.is_object() && document.contains("activity_info") && document["activity_info"].contains("rounds"))
      rounds = document["activity_info"]["rounds"].size();
    rows.push_back(entry.path().stem().string() + " (" + std::to_string(rounds) + ")");
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace testsupport

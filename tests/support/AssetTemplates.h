#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/content/SceneFile.h"
#include "platform/scene/SceneObject.h"

namespace testsupport {

// A template read from assets/<relative>; an empty one named "missing" (and a test failure)
// when the file cannot be read.
inline std::unique_ptr<platform::SceneObject> ReadAssetTemplate(const std::string& relative) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto t = platform::ReadTemplateFile(text.str(), relative, error);
  EXPECT_TRUE(t) << error;
  if (!t) t = platform::SceneObject::CreateTemplate("missing");
  return t;
}

}  // namespace testsupport

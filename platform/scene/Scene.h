#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace platform {

enum class LoadSceneMode { Single, Additive };

// A loaded scene: a list of root objects. Scenes load additively; one of them is active and
// receives the new root objects.
class Scene {
 public:
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  int BuildIndex() const { return buildIndex_; }
  bool IsLoaded() const { return loaded_; }
  bool IsValid() const { return valid_; }
  // Unique per load; a scene loaded again gets a new handle.
  std::uint64_t Handle() const { return handle_; }
  bool IsKeptSet() const { return kept_; }

  std::size_t RootCount() const { return roots_.size(); }
  std::vector<SceneObject*> RootObjects() const;

 private:
  friend class World;
  friend class SceneObject;
  Scene() = default;

  std::string name_, path_;
  int buildIndex_ = -1;
  std::uint64_t handle_ = 0;
  bool loaded_ = false;
  bool valid_ = true;
  bool kept_ = false;
  bool unloading_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace platform

#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/config/LevelData.h"
#include "platform/base/Math.h"
#include "platform/render/Camera.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine {

// What a game mode gets to know about its round besides the round record. The round engine
// builds one per round; the scene objects are held weakly because they belong to the scene.
class LevelContext {
 public:
  LevelContext(std::shared_ptr<const Config::LevelData> levelData, platform::Ref<platform::SceneObject> spawnRoot,
               platform::Ref<platform::Camera> mainCamera, std::vector<platform::Vec3> visibleFloorCorners)
      : levelData_(std::move(levelData)),
        spawnRoot_(std::move(spawnRoot)),
        mainCamera_(std::move(mainCamera)),
        visibleFloorCorners_(std::move(visibleFloorCorners)) {}

  const std::shared_ptr<const Config::LevelData>& LevelData() const { return levelData_; }
  platform::SceneObject* SpawnRoot() const { return spawnRoot_.Get(); }  // the round root
  platform::Camera* MainCamera() const { return mainCamera_.Get(); }
  // Bottom left, bottom right, top right, top left.
  const std::vector<platform::Vec3>& VisibleFloorCorners() const { return visibleFloorCorners_; }

 private:
  std::shared_ptr<const Config::LevelData> levelData_;
  platform::Ref<platform::SceneObject> spawnRoot_;
  platform::Ref<platform::Camera> mainCamera_;
  std::vector<platform::Vec3> visibleFloorCorners_;
};

}  // namespace Quorvel::Engine

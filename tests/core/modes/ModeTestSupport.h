#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/GameTuningConfig.h"
#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/content/AddressableContent.h"
#include "core/content/ContentRegistry.h"
#include "core/modes/BaseGameMode.h"
#include "core/modes/CountingPhaseState.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/GameModeCameraController.h"
#include "core/modes/LevelContext.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/PlayspaceComponents.h"
#include "tests/core/modes/FakeEquationPanel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace modetest {

using platform::Vec3;

// Owns the routines a test runs, standing in for the round engine's component.
class RoutineHost : public platform::Component {
  QV_COMPONENT(RoutineHost)
};

// A camera at the pose the mode offsets were tuned for, a tuning record, and zones and
// manipulatives made by hand; drops are put into the zones directly.
class ModeFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPhysicsComponents();
    platform::RegisterRenderComponents();
    RegisterPlayspaceComponents();
    DraggableObject::ResetGlobalDragState();
    DropZone::SetActiveDropZones(nullptr);
    CountingPhaseState::SetActive(false);
    Quorvel::Engine::Modes::GameModeCameraController::ClearTransitionFlag();
    tuning = std::make_unique<Quorvel::Config::GameTuningConfig>();
    Quorvel::Content::ContentRegistry::SetGameTuningConfig(platform::Ref<Quorvel::Config::GameTuningConfig>(tuning.get()));

    auto& cameraObject = world->CreateObject("Main Camera");
    cameraObject.SetTag(platform::Camera::kMainCameraTag);
    cameraObject.GetTransform().SetPosition({0, 20.5f, -16.8f});
    cameraObject.GetTransform().SetRotation(platform::Euler(45, 0, 0));
    camera = &cameraObject.AddComponent<platform::Camera>();
    host = &world->CreateObject("Host").AddComponent<RoutineHost>();
    hostRef = host;
    level = std::make_shared<Quorvel::Config::LevelData>();
    zones.clear();
  }
  void TearDown() override {
    DraggableObject::ResetGlobalDragState();
    DropZone::SetActiveDropZones(nullptr);
    DropZone::SetEnableSumVO(false);
    world.reset();
    Quorvel::Content::ContentRegistry::SetGameTuningConfig({});
    Quorvel::Content::AddressableContent::Audio.reset();
    CountingPhaseState::SetActive(false);
    Quorvel::Engine::Modes::GameModeCameraController::ClearTransitionFlag();
    WorldFixture::TearDown();
  }

  DropZone& MakeZone(const std::string& name, Vec3 position) {
    auto& object = world->CreateObject(name);
    object.GetTransform().SetPosition(position);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.SetTrigger(true);
    box.size = Vec3(2, 0.6f, 2);
    auto& zone = object.AddComponent<DropZone>();
    zone.volume = &box;
    zones.emplace_back(&zone);
    return zone;
  }

  // An object lying in the zone, put there by code.
  DraggableObject& Drop(DropZone& zone, int value = 1) {
    auto& object = world->CreateObject("apple" + std::to_string(++made));
    object.GetTransform().SetPosition(zone.GetTransform().Position());
    auto& item = object.AddComponent<DraggableObject>();
    item.numericValue = value;
    zone.ForceAddDroppedItem(&item);
    return item;
  }

  Quorvel::Engine::Modes::DropZoneListRef ZoneList() const {
    return Quorvel::Engine::Modes::DropZoneListRef(&zones, host->Life());
  }

  std::unique_ptr<Quorvel::Config::GameTuningConfig> tuning;
  platform::Camera* camera = nullptr;
  RoutineHost* host = nullptr;
  platform::Ref<RoutineHost> hostRef;  // for tear-down after a test destroyed the host
  std::shared_ptr<Quorvel::Config::LevelData> level;
  std::vector<platform::Ref<DropZone>> zones;
  int made = 0;
};

// Runs one round of a `Mode` at a time, as the round engine does, with the answer input the
// test asks for.
template <class Mode>
class ModeRunFixture : public ModeFixture {
 protected:
  void TearDown() override {
    StopMode();
    ModeFixture::TearDown();
  }
  // A clean world for the next table case.
  virtual void Restart() {
    StopMode();
    ModeFixture::TearDown();
    SetUp();
    panel = nullptr;
  }
  void StopMode() {
    if (hostRef) hostRef->StopAllRoutines();
    mode.reset();
  }

  // The answer input with an equation panel on its own object, or without one.
  Quorvel::Engine::UI::PlayerInputController& AddInput(bool withPanel) {
    auto& input = world->CreateObject("Input").AddComponent<Quorvel::Engine::UI::PlayerInputController>();
    if (withPanel) {
      auto& panelObject = world->CreateObject("EquationPanel");
      panel = &panelObject.AddComponent<FakeEquationPanel>();
      input.equationPanel = &panelObject;
    }
    return input;
  }

  // A fresh mode object on `round`, its round routine started.
  void BeginMode(Quorvel::Config::PlayerDifficultyLevel difficulty) {
    level->playerDifficultyLevel = difficulty;
    mode = std::make_unique<Mode>(ZoneList());
    mode->Initialize(std::make_shared<Quorvel::Engine::LevelContext>(level, nullptr, camera, std::vector<Vec3>{}), round);
    run = host->StartRoutine(mode->RunRound());
  }

  std::shared_ptr<Quorvel::Config::RoundData> round;
  std::unique_ptr<Mode> mode;
  platform::RoutineHandle run;
  FakeEquationPanel* panel = nullptr;
};

}  // namespace modetest

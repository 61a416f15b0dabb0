/*
 * Enters the names of the drop-zone layouts first, then those of the components with their fields
 * and callable methods. Each chain works on the one shared registry and pairs a text with a
 * pointer to a member. The compiler checks the pointer but not the text: a misspelled member stops
 * the build, while a misspelled text simply registers a different name.
 */
#include "playspace/PlayspaceComponentsB.h"

#include "core/engine/RoundSetup.h"
#include "playspace/DropZone.h"
#include "playspace/DropZoneVolume.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/ThemeSceneAssignmentCodec.h"
#include "platform/anim/Animator.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/TextMesh.h"

void RegisterPlayspaceComponentsB() {
  using Quorvel::Config::DropZoneLayoutType;
  using Quorvel::Engine::RoundSetup;
  using Quorvel::Engine::Themes::ThemeController;
  auto& registry = platform::ComponentRegistry::Instance();

  // Data gives a layout by name, so "TenFrame" stands for DropZoneLayoutType::TenFrame and
  // reordering the enumerators does no harm to it. A new layout needs its pair here.
  platform::ComponentRegistry::RegisterEnum<DropZoneLayoutType>({{"Single", DropZoneLayoutType::Single},
                                                                 {"Double", DropZoneLayoutType::Double},
                                                                 {"Triple", DropZoneLayoutType::Triple},
                                                                 {"TenFrame", DropZoneLayoutType::TenFrame},
                                                                 {"Custom", DropZoneLayoutType::Custom}});

  // The member pointers are taken from outside the class, so these members must stay accessible
  // here; making one private breaks the chain.
  registry.Register<DropZone>("DropZone")
      .Field("volume", &DropZone::volume)
      .Field("extensionHeight", &DropZone::extensionHeight)
      .Field("wallThickness", &DropZone::wallThickness)
      .Field("dropZoneTopLocked", &DropZone::dropZoneTopLocked)
      .Field("textCountContainer", &DropZone::textCountContainer)
      .Field("textCountText", &DropZone::textCountText)
      .Field("vfxCorrectItemDropped", &DropZone::vfxCorrectItemDropped)
      .Field("validationParticleSystem", &DropZone::validationParticleSystem)
      .Field("tutorialTarget", &DropZone::tutorialTarget)
      .Field("shakeDuration", &DropZone::shakeDuration)
      .Field("shakeStrength", &DropZone::shakeStrength)
      .Field("shakeVibrato", &DropZone::shakeVibrato)
      .Field("shakeRandomness", &DropZone::shakeRandomness)
      .Field("itemCountScaleMultiplier", &DropZone::itemCountScaleMultiplier)
      .Field("minimumShakeIntensity", &DropZone::minimumShakeIntensity)
      .Field("debug", &DropZone::debug)
      .Field("effectDelayTime", &DropZone::effectDelayTime)
      .Field("effectCooldownTime", &DropZone::effectCooldownTime)
      .Field("roundEndAnimator", &DropZone::roundEndAnimator)
      .Method("RoundEndAnimation", &DropZone::RoundEndAnimation)
      .Method("TestRoundEndAnimation", &DropZone::TestRoundEndAnimation)
      .Method("Lock", &DropZone::Lock)
      .Method("Unlock", &DropZone::Unlock);

  // This field and the volume field of DropZone are separate entries, each with its own value in
  // the data.
  registry.Register<DropZoneVolume>("DropZoneVolume").Field("dropZone", &DropZoneVolume::dropZone);

  // RegisterPlayspaceComponents reaches this same type through ThemeController::Register.
  registry.Register<ThemeController>("ThemeController")
      .Field("availableThemes", &ThemeController::availableThemes)
      .Field("sceneAssignments", &ThemeController::sceneAssignments)
      .Field("spawnDynamicThemePrefab", &ThemeController::spawnDynamicThemePrefab);

  // RoundSetup comes from the core engine, not the play space, and is not in the list of
  // RegisterPlayspaceComponents.
  registry.Register<RoundSetup>("RoundSetup")
      .Field("spawnHeightMin", &RoundSetup::spawnHeightMin)
      .Field("spawnHeightMax", &RoundSetup::spawnHeightMax)
      .Field("floorY", &RoundSetup::floorY)
      .Field("spawnedObjectsParent", &RoundSetup::spawnedObjectsParent)
      .Field("borderPadding", &RoundSetup::borderPadding)
      .Field("maxSpawnAttempts", &RoundSetup::maxSpawnAttempts)
      .Field("farWallInset", &RoundSetup::farWallInset)
      .Field("themeController", &RoundSetup::themeController)
      .Field("debug", &RoundSetup::debug);
}

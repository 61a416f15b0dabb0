#pragma once

#include "platform/base/LifeFlag.h"
#include "platform/base/Math.h"

class DraggableObject;

// Where a lost manipulative comes back; asked first by the out-of-bounds recovery. Implemented
// by scene components; Life() is the component's, so a platform::Ref can hold it.
class IOutOfBoundsRespawnProvider {
 public:
  virtual ~IOutOfBoundsRespawnProvider() = default;

  // draggableObject may be null (counts as not a number block).
  virtual bool TryGetRespawnPoint(const DraggableObject* draggableObject, platform::Vec3& position,
                                  platform::Quat& rotation) = 0;

  virtual const platform::LifeToken& Life() const = 0;
};

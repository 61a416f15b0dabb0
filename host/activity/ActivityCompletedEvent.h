#pragma once

#include "host/activity/IActivityEvent.h"

namespace Vantor::ActivityBridge {

// The activity has finished; the launcher passes it on to whoever started the activity.
class ActivityCompletedEvent final : public IActivityEvent {};

}  // namespace Vantor::ActivityBridge

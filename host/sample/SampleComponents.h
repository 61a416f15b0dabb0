#pragma once

namespace Quorvel {

// The development launch scaffold and the sample cube activity.
void RegisterSampleComponents();

}  // namespace Quorvel

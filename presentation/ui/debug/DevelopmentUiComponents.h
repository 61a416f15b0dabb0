#pragma once

namespace Quorvel {

// The development level list and the frame-rate label.
void RegisterDevelopmentUiComponents();

}  // namespace Quorvel

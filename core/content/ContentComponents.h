#pragma once

namespace Quorvel::Content {

// Registers the content loading's components (the routine runner).
void RegisterContentComponents();

}  // namespace Quorvel::Content

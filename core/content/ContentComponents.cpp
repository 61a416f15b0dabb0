#include "core/content/ContentComponents.h"

#include "core/content/CoroutineRunner.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Content {

void RegisterContentComponents() { platform::ComponentRegistry::Instance().Register<CoroutineRunner>("CoroutineRunner"); }

}  // namespace Quorvel::Content

/*
 * Passes component registration on to CoroutineRunner, the one component registered here.
 */
#include "core/content/ContentComponents.h"

#include "core/content/CoroutineRunner.h"

namespace Quorvel::Content {

void RegisterContentComponents() { CoroutineRunner::Register(); }

}  // namespace Quorvel::Content

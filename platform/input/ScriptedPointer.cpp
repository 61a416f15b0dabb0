/*
 * Lets the queue fill the sample first, then sets presence itself.
 */
#include "platform/input/ScriptedPointer.h"

namespace platform {

void ScriptedPointer::Sample(PointerSample& out) {
  queue_.Apply(out);
  out.present = present_;
}

}  // namespace platform

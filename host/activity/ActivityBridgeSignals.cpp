/*
 * Looks up the entry point on each call instead of keeping one between levels.
 */
#include "host/activity/ActivityBridgeSignals.h"

#include "host/activity/QuorvelEntrypoint.h"

namespace Quorvel::ActivityBridge {

void ActivityBridgeSignals::SignalCompleted() {
  if (auto entrypoint = QuorvelEntrypoint::Instance()) entrypoint->SendCompletedEvent();
}

}  // namespace Quorvel::ActivityBridge

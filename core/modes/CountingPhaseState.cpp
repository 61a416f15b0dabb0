/*
 * Writes the process-wide flag; nobody is notified, so readers poll IsActive.
 */
#include "core/modes/CountingPhaseState.h"

void CountingPhaseState::SetActive(bool active) { isActive_ = active; }

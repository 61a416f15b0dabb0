/*
 * Holds one process-wide flag, off until SetEnabled turns it on.
 */
#include "platform/base/Development.h"

namespace platform {

namespace {
bool g_enabled = false;
}  // namespace

bool Development::IsEnabled() { return g_enabled; }
void Development::SetEnabled(bool on) { g_enabled = on; }

}  // namespace platform

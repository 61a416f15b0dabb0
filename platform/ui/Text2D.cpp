/*
 * Registers the 2D text component on top of the shared text fields.
 */
#include "platform/ui/Text2D.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

void Text2D::Register() { ComponentRegistry::Instance().Register<Text2D>("Text2D").Inherit<TextBase>(); }

}  // namespace platform

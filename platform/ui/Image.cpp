/*
 * Registers the image component, which takes its fields from the graphic.
 */
#include "platform/ui/Image.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

void Image::Register() { ComponentRegistry::Instance().Register<Image>("Image").Inherit<Graphic>(); }

}  // namespace platform

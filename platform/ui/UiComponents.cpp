/*
 * Gathers the registration of the UI component types into one call, which runs each type's own
 * Register in turn, Canvas first and Text2D last.
 */
#include "platform/ui/UiComponents.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text2D.h"
#include "platform/ui/TextMesh.h"

namespace platform {

void RegisterUiComponents() {
  Canvas::Register();
  RectTransform::Register();
  FadeGroup::Register();
  Button::Register();
  Image::Register();
  TextMesh::Register();
  Text2D::Register();
}

}  // namespace platform

#include "platform/ui/UiComponents.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text2D.h"
#include "platform/ui/TextMesh.h"

namespace platform {

namespace {

template <class G>
ComponentTypeBuilder<G> RegisterGraphic(ComponentTypeBuilder<G> b) {
  // Explicit member types: the fields live in the base class.
  b.template Field<Color>("color", &G::color)
      .template Field<bool>("raycastTarget", &G::raycastTarget)
      .template Field<std::string>("material", &G::material)
      .template Field<std::string>("mainTexture", &G::mainTexture);
  return b;
}

template <class T>
void RegisterText(const char* name) {
  RegisterGraphic(ComponentRegistry::Instance().Register<T>(name))
      .template Field<std::string>("text", &T::text)
      .template Field<float>("fontSize", &T::fontSize)
      .template Field<TextAlignment>("alignment", &T::alignment)
      .template Field<VerticalAlignment>("verticalAlignment", &T::verticalAlignment)
      .template Field<bool>("richText", &T::richText)
      .template Field<std::string>("font", &T::font)
      .Method("ForceMeshUpdate", &T::ForceMeshUpdate);
}

}  // namespace

void RegisterUiComponents() {
  auto& r = ComponentRegistry::Instance();
  ComponentRegistry::RegisterEnum<CanvasRenderMode>(
      {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay}, {"WorldSpace", CanvasRenderMode::WorldSpace}});
  ComponentRegistry::RegisterEnum<TextAlignment>(
      {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center}, {"Right", TextAlignment::Right}});
  ComponentRegistry::RegisterEnum<VerticalAlignment>({{"Top", VerticalAlignment::Top},
                                                      {"Middle", VerticalAlignment::Middle},
                                                      {"Bottom", VerticalAlignment::Bottom}});

  r.Register<Canvas>("Canvas")
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder);
  r.Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
  r.Register<FadeGroup>("FadeGroup")
      .Field("alpha", &FadeGroup::alpha)
      .Field("interactable", &FadeGroup::interactable)
      .Field("blocksRaycasts", &FadeGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &FadeGroup::ignoreParentGroups);
  r.Register<Button>("Button").Field("interactable", &Button::interactable);
  RegisterGraphic(r.Register<Image>("Image"));
  RegisterText<TextMesh>("TextMesh");
  RegisterText<Text2D>("Text2D");
}

}  // namespace platform

#pragma once

namespace platform {

// Registers the UI component types (Canvas, RectTransform, FadeGroup, Button, Image, TextMesh,
// Text2D) and their enumerations with the component registry.
void RegisterUiComponents();

}  // namespace platform

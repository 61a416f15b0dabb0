#pragma once

#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Bounds.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RichText.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

// Geometry of one character of the plain text, in the text's local space (y up, z = 0).
// Corners are the four vertices of its quad as laid out (a rotate tag already applied); for a
// character that draws nothing they span its pen cell from descender to ascender.
struct CharacterInfo {
  char32_t character = 0;
  bool isVisible = false;  // has a quad in the mesh
  Vec3 bottomLeft{0, 0, 0}, topLeft{0, 0, 0}, topRight{0, 0, 0}, bottomRight{0, 0, 0};
  float baseline = 0;
  float origin = 0;     // pen x where the character starts
  float xAdvance = 0;   // pen x after it
  float pointSize = 0;  // font size the character was laid out at (tags applied)
  int lineNumber = 0;
  int vertexIndex = -1;  // first of its four vertices in meshInfo[materialIndex]; -1 when invisible
  int materialIndex = 0;
  Color color = Color::kWhite;
};

// Vertices of one material's glyphs: four per visible character, in the order bottom-left,
// top-left, top-right, bottom-right.
struct MeshInfo {
  std::vector<Vec3> vertices;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;  // (0,0) (0,1) (1,1) (1,0) per quad
};

struct LineInfo {
  int firstCharacter = 0;
  int characterCount = 0;
  float width = 0;  // from the line start to the end of its last visible character
  float ascender = 0, descender = 0, baseline = 0;
  float lineGap = 0;  // space below this line's descender before the next line
  float x = 0;        // where the line starts after alignment
};

struct TextInfo {
  int characterCount = 0;  // characters of the plain text (tags are not characters)
  int lineCount = 0;
  std::vector<CharacterInfo> characterInfo;  // characterCount entries
  std::vector<MeshInfo> meshInfo;            // per material: 0 regular, 1 the bold face if the font has one
  std::vector<LineInfo> lineInfo;
  Bounds bounds;  // of the visible quads; zero at the origin when nothing is visible
};

struct TextLayoutSettings {
  const Font* font = nullptr;  // null: Font::Default()
  float fontSize = 36;         // font size units
  float unitsPerFontSize = 1;  // local units of one font-size unit (2D: 1, 3D text: 0.1)
  Color color = Color::kWhite;
  bool richText = true;
  TextAlignment alignment = TextAlignment::Left;
  VerticalAlignment verticalAlignment = VerticalAlignment::Top;
  // Box the lines align in, in local units; a zero box at the origin aligns about the origin.
  Rect box;
};

// Lays out a text without wrapping: '\n' starts a new line, '\t' advances four spaces. Reuses
// the storage of out and scratch, so laying out the same text every frame does not allocate.
void LayoutText(std::string_view text, const TextLayoutSettings& settings, TextInfo& out,
                std::vector<StyledChar>& scratch);

bool IsWhitespace(char32_t c);

}  // namespace platform

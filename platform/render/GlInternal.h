#pragma once
// OpenGL helpers of the renderer. Internal to platform/render: no header outside this folder
// includes it, so GL types stay out of the rest of the engine.

#include <string>

#include <epoxy/gl.h>

namespace platform::gl {

// The version line a shader starts with in the current context: GLSL 3.30 core on desktop,
// GLSL ES 3.00 on OpenGL ES. The shader bodies are written to compile under either.
const char* VersionLine();
// A linked program, or 0 with the compiler's log in `error`.
GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, std::string& error);
// True when the current context can run the renderer.
bool ContextIsUsable(std::string& why);

// Built-in shapes, lit by the ambient colour and one directional light. Per instance: the model
// matrix, the normal matrix and the colour.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// Textured quads: the atlas's coverage times the vertex colour.
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

}  // namespace platform::gl

/*
 * Holds the shader sources for lit meshes and textured quads, checks that the current context can
 * run them, and builds linked programs from such sources. BuildProgram sends each body through
 * Compile, which puts the version line in front, and then links the two stages. A failed stage or
 * link gives 0 and leaves the driver's log in the error string. Building needs a current context,
 * which ContextIsUsable can confirm beforehand.
 */
#include <cstdio>
#include <vector>

#include "platform/render/GlInternal.h"

#include <epoxy/egl.h>
#if defined(__linux__) && !defined(__ANDROID__)
#include <epoxy/glx.h>
#endif

namespace platform::gl {

// Every body compiles as GLSL 3.30 core and as GLSL ES 3.00: explicit attribute locations, one
// declared output, precision statements (ignored on desktop).
// Lit per vertex: the shapes are simple and the software rasterisers of the test machines pay
// for every instruction per pixel. Wrapped diffuse, so the side away from the light still shows
// its shape instead of going flat.
const char* const kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uAmbient;
uniform vec3 uLightColor;
uniform vec3 uToLight;
out vec4 vColor;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  float diffuse = clamp(dot(n, uToLight) * 0.6 + 0.4, 0.0, 1.0);
  vColor = vec4(min(iColor.rgb * (uAmbient + uLightColor * diffuse), vec3(1.0)), iColor.a);
  gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
}
)";

const char* const kMeshFragment = R"(
precision mediump float;
in vec4 vColor;
layout(location = 0) out vec4 oColor;
void main() {
  oColor = vColor;
}
)";

// There is no model matrix here, so vertices must arrive already in the space uViewProjection
// starts from.
const char* const kQuadVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Coverage is read from the red channel and scales alpha alone. The colour is not premultiplied,
// so blending has to weight it by source alpha.
const char* const kQuadFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 oColor;
void main() {
  oColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// GLSL wants the #version directive ahead of any other code, which is why Compile passes this
// string first.
const char* VersionLine() { return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n"; }

namespace {
// A GL call with no context current has nothing to go to: ask the window systems first.
bool SomeContextIsCurrent() {
#if defined(__linux__) && !defined(__ANDROID__)
  if (glXGetCurrentContext() != nullptr) return true;
#endif
  // libepoxy loads EGL on demand, so its presence is tested before an EGL function is called.
  return epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT;
}
}  // namespace

bool ContextIsUsable(std::string& why) {
  if (!SomeContextIsCurrent()) {
    why = "no OpenGL context is current on this thread";
    return false;
  }
  const int version = epoxy_gl_version();
  const bool desktop = epoxy_is_desktop_gl();
  // libepoxy gives the version as major * 10 + minor: ES 3.0 passes with 30, while desktop 3.2
  // fails with 32.
  if ((desktop && version >= 33) || (!desktop && version >= 30)) return true;
  char text[96];
  std::snprintf(text, sizeof text, "the current context offers OpenGL%s %d.%d; 3.3 core or ES 3.0 is needed",
                desktop ? "" : " ES", version / 10, version % 10);
  why = text;
  return false;
}

namespace {

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's length counts the terminating null and is 0 when there is no log. The buffer then still
  // has one zero byte, so the result is an empty string.
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  return std::string(log.data());
}

GLuint Compile(GLenum stage, const char* body, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  // With null for the lengths, GL reads each part up to its terminating null.
  const char* parts[] = {VersionLine(), body};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  // The log belongs to the shader object, so it is fetched before the delete.
  error = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + InfoLog(shader, false);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, error);
  // The vertex shader is not attached to a program yet, so it has to be freed here.
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it together with the program. The caller
  // therefore owns just the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  error = "link: " + InfoLog(program, true);
  glDeleteProgram(program);
  return 0;
}

}  // namespace platform::gl

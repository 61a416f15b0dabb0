# The built-in "Loading" scene is compiled into the game, so a shipped binary opens it with no
# file beside it and no path from the build machine.
#
# Included from the top-level CMakeLists: adds the generated source to quorvel_game. Run as a
# script (cmake -DINPUT=... -DOUTPUT=... -P LoadingScene.cmake): writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  # Bytes, not a string literal: no escaping, and no limit on a literal's length. 16 a line.
  string(REPEAT "[0-9a-f]" 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  math(EXPR length "${hexLength} / 2")
  file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT_NAME} by host/loading/LoadingScene.cmake.
#include <cstddef>
#include <string_view>

namespace Quorvel::Engine::Loading {

namespace {
constexpr char kText[] = {
    ${bytes}'\\0'};
constexpr std::size_t kLength = ${length};
}  // namespace

std::string_view BuiltInLoadingSceneText() { return {kText, kLength}; }

}  // namespace Quorvel::Engine::Loading
")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(QUORVEL_LOADING_SCENE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/assets/Scenes/Loading.lumo)
set(QUORVEL_LOADING_SCENE_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/BuiltInLoadingScene.cpp)
add_custom_command(OUTPUT ${QUORVEL_LOADING_SCENE_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${QUORVEL_LOADING_SCENE_SOURCE} -DINPUT_NAME=assets/Scenes/Loading.lumo
          -DOUTPUT=${QUORVEL_LOADING_SCENE_CPP} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${QUORVEL_LOADING_SCENE_SOURCE} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Building assets/Scenes/Loading.lumo into the game")
target_sources(quorvel_game PRIVATE ${QUORVEL_LOADING_SCENE_CPP})

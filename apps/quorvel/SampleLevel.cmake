# The sample level `quorvel play` opens when no start document is given is compiled into the
# player, so a shipped binary needs no examples/ folder beside it.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -P SampleLevel.cmake): writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  string(REPEAT "[0-9a-f]" 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  math(EXPR length "${hexLength} / 2")
  file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT_NAME} by apps/quorvel/SampleLevel.cmake.
#include <cstddef>
#include <string_view>

namespace quorvel_app {

namespace {
constexpr char kText[] = {
    ${bytes}'\\0'};
constexpr std::size_t kLength = ${length};
}  // namespace

std::string_view SampleLevelText() { return {kText, kLength}; }

}  // namespace quorvel_app
")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(QUORVEL_SAMPLE_LEVEL examples/counting_pk_factory.json)
set(QUORVEL_SAMPLE_LEVEL_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/SampleLevel.cpp)
add_custom_command(OUTPUT ${QUORVEL_SAMPLE_LEVEL_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${QUORVEL_SAMPLE_LEVEL} -DINPUT_NAME=${QUORVEL_SAMPLE_LEVEL}
          -DOUTPUT=${QUORVEL_SAMPLE_LEVEL_CPP} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${PROJECT_SOURCE_DIR}/${QUORVEL_SAMPLE_LEVEL} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Building ${QUORVEL_SAMPLE_LEVEL} into the player")
target_sources(quorvel_player PRIVATE ${QUORVEL_SAMPLE_LEVEL_CPP})

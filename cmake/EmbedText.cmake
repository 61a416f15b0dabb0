# Compiles a file of the tree into a binary as text, so a shipped binary needs no file beside it
# and no path from the build machine: quorvel_embed_text(TARGET t INPUT path-in-tree
# NAMESPACE ns FUNCTION name) adds a source defining `std::string_view ns::name()` to t.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DNAMESPACE=... -DFUNCTION=... -P EmbedText.cmake):
# writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  # Bytes, not a string literal: no escaping, and no limit on a literal's length. 16 a line.
  string(REPEAT "[0-9a-f]" 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  math(EXPR length "${hexLength} / 2")
  file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT_NAME} by cmake/EmbedText.cmake.
#include <cstddef>
#include <string_view>

namespace ${NAMESPACE} {

namespace {
constexpr char kText[] = {
    ${bytes}'\\0'};
constexpr std::size_t kLength = ${length};
}  // namespace

std::string_view ${FUNCTION}() { return {kText, kLength}; }

}  // namespace ${NAMESPACE}
")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(QUORVEL_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
function(quorvel_embed_text)
  cmake_parse_arguments(E "" "TARGET;INPUT;NAMESPACE;FUNCTION" "" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/generated/${E_FUNCTION}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${E_INPUT} -DINPUT_NAME=${E_INPUT} -DOUTPUT=${out}
            -DNAMESPACE=${E_NAMESPACE} -DFUNCTION=${E_FUNCTION} -P ${QUORVEL_EMBED_TEXT_SCRIPT}
    DEPENDS ${PROJECT_SOURCE_DIR}/${E_INPUT} ${QUORVEL_EMBED_TEXT_SCRIPT}
    COMMENT "Building ${E_INPUT} into ${E_TARGET}")
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()

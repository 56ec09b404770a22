# Writes OUTPUT, a C++ source holding every DATA_DIR/*.json and DATA_DIR/board/*.json as a string
# literal, so that the game reads its scene configuration without a file system (the web build has none).
# Run as: cmake -DDATA_DIR=... -DOUTPUT=... -P embed_data.cmake

set(delimiter "wabahdata")
file(GLOB files RELATIVE "${DATA_DIR}" "${DATA_DIR}/*.json" "${DATA_DIR}/board/*.json")
list(SORT files)

set(entries "")
foreach(name IN LISTS files)
  file(READ "${DATA_DIR}/${name}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} contains the literal's closing sequence )${delimiter}\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"${delimiter}(${content})${delimiter}\"},\n")
endforeach()

set(source "// Generated from data/*.json by cmake/embed_data.cmake. Do not edit.
#include \"scenes/embedded_data.h\"

#include <utility>

namespace wabah::scenes {
namespace {

constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
${entries}    {\"\", \"\"},
};

}  // namespace

std::optional<std::string_view> EmbeddedDataFile(std::string_view name) {
  for (const auto& [fileName, content] : kFiles) {
    if (!fileName.empty() && fileName == name) return content;
  }
  return std::nullopt;
}

}  // namespace wabah::scenes
")

# Rewritten only when it changes, so an unchanged data folder does not rebuild the game.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")

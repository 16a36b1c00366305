# Writes PanelFiles.cpp: each of the panel's files as bytes compiled into the node.
# cmake -DOUTPUT=FILE.cpp -DFILES="NAME=PATH|NAME=PATH" -P EmbedFiles.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(pair IN LISTS FILES)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kFile${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Written by the build from the panel's files; not to be edited.
#include \"PanelFiles.h\"

#include <array>

namespace velkor::node::panel {
namespace {
${arrays}
const std::array<PanelFile, ${index}> kFiles{{
${entries}}};
}  // namespace

std::span<const PanelFile> panelFiles() { return kFiles; }

}  // namespace velkor::node::panel
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

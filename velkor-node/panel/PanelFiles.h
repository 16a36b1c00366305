#pragma once
// The browser panel's files, compiled into the node at build time (PanelFiles.cpp is
// written by the build from web/ and what the build makes of it).

#include <span>
#include <string_view>

namespace velkor::node::panel {

struct PanelFile {
  std::string_view name;  // below the panel's path, "index.html"
  std::string_view body;
};

std::span<const PanelFile> panelFiles();

}  // namespace velkor::node::panel

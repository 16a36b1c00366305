// Writes the browser panel's colours: one CSS custom property for each colour of the
// window's skin, from the palette the window paints with, so that no colour is typed a
// second time. panel.css draws with these properties only.
//
//   velkor-panel-palette OUTPUT.css
#include <cstdio>
#include <fstream>

#include "SkinColours.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor-panel-palette OUTPUT.css\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "/* The window's palette, written by the build; not to be edited. */\n:root {\n";
  for (const velkor::palette::Rgb& colour : velkor::palette::rgb::all) {
    char line[64];
    std::snprintf(line, sizeof line, "  --%s: #%02x%02x%02x;\n", colour.name, colour.red, colour.green, colour.blue);
    out << line;
  }
  out << "}\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "velkor-panel-palette: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

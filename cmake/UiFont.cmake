# The interface font's files, Liberation Sans Regular and Bold from Debian's
# fonts-liberation2: the window programs carry them (resources/), the node serves them
# with its browser panel, so that both draw the same glyphs.
set(VELKOR_UI_FONT_FILES)
foreach(face Regular Bold)
  set(file /usr/share/fonts/truetype/liberation2/LiberationSans-${face}.ttf)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: install the Debian package fonts-liberation2")
  endif()
  list(APPEND VELKOR_UI_FONT_FILES ${file})
endforeach()

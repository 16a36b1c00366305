#pragma once

#include <array>
#include <cstdint>

namespace velkor::palette {

// Every colour of the skin as plain red, green and blue, free of Qt, so that what draws
// the skin elsewhere takes it from here too: the browser panel's style sheet is written
// from these at build time. SkinPalette.h makes them the colours the windows paint with.
struct Rgb {
  const char* name;  // as a style sheet names it
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

namespace rgb {

// Backgrounds.
inline constexpr Rgb Base{"base", 46, 49, 54};               // panels, pages, button backgrounds
inline constexpr Rgb Sidebar{"sidebar", 39, 43, 46};         // device column, idle device buttons
inline constexpr Rgb Shadow{"shadow", 30, 33, 36};           // title strip, bottom strip, dividers
inline constexpr Rgb RaisedFace{"raised-face", 64, 68, 71};  // the device button in use
inline constexpr Rgb Edge{"edge", 60, 65, 71};               // hairline outlines on dark faces
inline constexpr Rgb GearTint{"gear-tint", 54, 58, 64};      // the faint drawings behind "no device"

// Blues.
inline constexpr Rgb Accent{"accent", 1, 139, 212};         // selected tabs, the device in use, title
inline constexpr Rgb LabelBlue{"label-blue", 0, 125, 199};  // the version bar and its labels

// Greys of text, edges and fields.
inline constexpr Rgb TextButtonFace{"text-button-face", 64, 64, 64};
inline constexpr Rgb MutedText{"muted-text", 128, 128, 128};  // labels, text-button captions, idle icons
inline constexpr Rgb GroupFrame{"group-frame", 168, 168, 168};
inline constexpr Rgb ValueText{"value-text", 192, 192, 192};  // read-only values, device names
inline constexpr Rgb FieldText{"field-text", 16, 16, 16};     // text inside edit fields and lists
inline constexpr Rgb White{"white", 255, 255, 255};

inline constexpr std::array all{
    Base,      Sidebar,        Shadow,    RaisedFace, Edge,      GearTint,  Accent,
    LabelBlue, TextButtonFace, MutedText, GroupFrame, ValueText, FieldText, White,
};

}  // namespace rgb

}  // namespace velkor::palette

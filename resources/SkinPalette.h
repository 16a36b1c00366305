#pragma once

#include <QColor>
#include <array>

#include "SkinColours.h"

namespace velkor {

// Every colour of the skin and of the windows painted over it, from SkinColours.h. Code
// names these constants and never spells a colour; the artwork under skin/ uses only
// these values too (a test holds it to that), so changing one means changing the SVG
// sources that draw with it.
namespace palette {

constexpr QColor colourOf(const Rgb& plain) { return QColor(plain.red, plain.green, plain.blue); }

inline constexpr QColor Base = colourOf(rgb::Base);
inline constexpr QColor Sidebar = colourOf(rgb::Sidebar);
inline constexpr QColor Shadow = colourOf(rgb::Shadow);
inline constexpr QColor RaisedFace = colourOf(rgb::RaisedFace);
inline constexpr QColor Edge = colourOf(rgb::Edge);
inline constexpr QColor GearTint = colourOf(rgb::GearTint);
inline constexpr QColor Accent = colourOf(rgb::Accent);
inline constexpr QColor LabelBlue = colourOf(rgb::LabelBlue);
inline constexpr QColor TextButtonFace = colourOf(rgb::TextButtonFace);
inline constexpr QColor MutedText = colourOf(rgb::MutedText);
inline constexpr QColor GroupFrame = colourOf(rgb::GroupFrame);
inline constexpr QColor ValueText = colourOf(rgb::ValueText);
inline constexpr QColor FieldText = colourOf(rgb::FieldText);
inline constexpr QColor White = colourOf(rgb::White);

// Not a colour of the artwork: an image pixel of exactly this value lets the
// parent show through an image button.
inline constexpr QColor TransparentKey{0, 0, 0};

// The colours the artwork may use.
inline constexpr std::array artworkColours{
    Base,      Sidebar,        Shadow,    RaisedFace, Edge,      GearTint,  Accent,
    LabelBlue, TextButtonFace, MutedText, GroupFrame, ValueText, FieldText, White,
};

}  // namespace palette

}  // namespace velkor

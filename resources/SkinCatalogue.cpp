// What every skin picture shows, and where. The colours come from SkinPalette.h, the
// drawings from skin/*.svg.

#include "PageIcons.h"
#include "SkinImages.h"
#include "SkinPalette.h"
#include "SkinRecipe.h"

namespace velkor {

namespace {

// These are the alignments for text entries: centred across the whole box, or held to one side and
// centred vertically.
constexpr Qt::Alignment Centred = Qt::AlignCenter;
constexpr Qt::Alignment LeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RightMiddle = Qt::AlignRight | Qt::AlignVCenter;

// Every recipe's first member is one of these sizes; the panel and page backgrounds share
// PanelSize.
constexpr QSize MainWindowSize{800, 611};
constexpr QSize PanelSize{590, 500};
constexpr QSize TitleButtonSize{40, 25};
constexpr QSize ScanSize{190, 75};
constexpr QSize DeviceSize{197, 50};
constexpr QSize DeviceBlankSize{195, 45};
constexpr QSize TabSize{100, 65};
constexpr QSize SeparatorSize{513, 15};

// Where the title-strip glyphs sit in the main window: under the minimise and close
// buttons, as those buttons draw them (minimise 3 pixels in, because of its caption).
constexpr QRect MinimiseGlyphBox{723, 0, 40, 25};
// 760 plus 40 ends on the 800-pixel window's right edge. Both glyph boxes match TitleButtonSize's
// 40 by 25, so the painted glyph and the button's own glyph are the same size.
constexpr QRect CloseGlyphBox{760, 0, 40, 25};

// Builds the full 800 by 611 window picture. It holds the full-size background drawing, three
// gears in GearTint, both title glyphs in Accent, two copies of the application icon and five
// texts. The entries with std::nullopt give no tint colour.
SkinRecipe mainBackground() {
  return {
      MainWindowSize,
      palette::Base,
      {},
      {
          {"main-background.svg", {{0, 0}, MainWindowSize}, std::nullopt},
          // Faint gears behind the "no device" line of the empty panel area.
          {"icon-gear.svg", {566, 356, 180, 180}, palette::GearTint},
          {"icon-gear.svg", {486, 470, 96, 96}, palette::GearTint},
          {"icon-gear.svg", {700, 300, 64, 64}, palette::GearTint},
          {"glyph-minimise.svg", MinimiseGlyphBox, palette::Accent},
          {"glyph-close.svg", CloseGlyphBox, palette::Accent},
          {"128-application-icon.svg", {12, 7, 25, 25}, std::nullopt},
          // Our badge at the foot of the device column.
          {"128-application-icon.svg", {18, 546, 34, 34}, std::nullopt},
      },
      {
          {"CONTROL PANEL", {46, 0, 300, 39}, LeftMiddle, 17, true, 2.5, palette::Accent},
          {"Version 0.0.1", {560, 39, 230, 21}, RightMiddle, 11, false, 0, palette::White},
          {"NO DEVICE CONNECTED...", {200, 300, 590, 30}, Centred, 15, false, 2, palette::MutedText},
          {"VELKOR", {60, 545, 130, 20}, LeftMiddle, 16, true, 3, palette::ValueText},
          {"USB CONTROL", {60, 564, 130, 16}, LeftMiddle, 9, false, 2, palette::MutedText},
      },
  };
}

// The glyph stretches over the whole 40 by 25 face in Accent on Shadow, the same as the main
// background draws in that place.
SkinRecipe titleButton(const char* glyph) {
  return {TitleButtonSize, palette::Shadow, {}, {{glyph, {{0, 0}, TitleButtonSize}, palette::Accent}}, {}};
}

// The caption box starts at x 66, past the magnifier's right edge at 24 plus 30. It spans the full
// 75-pixel height, so LeftMiddle centres it vertically.
SkinRecipe scanButton() {
  return {
      ScanSize,
      palette::Sidebar,
      {},
      {
          {"scan-face.svg", {{0, 0}, ScanSize}, std::nullopt},
          {"icon-magnifier.svg", {24, 22, 30, 30}, palette::MutedText},
      },
      {{"SCANNING", {66, 0, 120, 75}, LeftMiddle, 15, true, 2, palette::MutedText}},
  };
}

// This is a flat rectangle with only a size and colour, and no fills, drawings or texts.
SkinRecipe plain(QSize size, QColor colour) { return {size, colour, {}, {}, {}}; }

SkinRecipe panelBackground() {
  return {
      PanelSize,
      palette::Base,
      {},
      {},
      {{"NO FUNTION CHOSED", {0, 268, 590, 30}, Centred, 15, false, 2, palette::MutedText}},
  };
}

SkinRecipe tabSeparator() {
  return {SeparatorSize, palette::Base, {}, {{"tab-separator.svg", {{0, 0}, SeparatorSize}, std::nullopt}}, {}};
}

// Device buttons: one layout, three states, two product names.

enum class DeviceState { Listed, InUse, Failed };

struct DeviceArt {
  int number;
  const char* product;
  DeviceState state;
};

// There are three states times two product names; skinRecipe takes the first entry whose number
// matches.
constexpr DeviceArt deviceArt[] = {
    {skin::DeviceTQ4410Listed, "KLMTR-4", DeviceState::Listed},
    {skin::DeviceTQ4410InUse, "KLMTR-4", DeviceState::InUse},
    {skin::DeviceTQ4410Failed, "KLMTR-4", DeviceState::Failed},
    {skin::DeviceTQ6630Listed, "LKMTR-4", DeviceState::Listed},
    {skin::DeviceTQ6630InUse, "LKMTR-4", DeviceState::InUse},
    {skin::DeviceTQ6630Failed, "LKMTR-4", DeviceState::Failed},
};

// Listed gets the check icon, InUse the gear and Failed the warning. Only InUse switches to the
// raised face and Accent icons and name. The shadow fill is row 49, the last row of the 50-high
// button.
SkinRecipe deviceButton(const DeviceArt& art) {
  const bool inUse = art.state == DeviceState::InUse;
  const QColor icons = inUse ? palette::Accent : palette::MutedText;
  const char* stateIcon = art.state == DeviceState::Listed ? "icon-check.svg"
                          : inUse                          ? "icon-gear.svg"
                                                           : "icon-warning.svg";
  SkinRecipe recipe{
      DeviceSize,
      inUse ? palette::RaisedFace : palette::Sidebar,
      {{{0, 49, 197, 1}, palette::Shadow}},
      {
          {stateIcon, {18, 14, 22, 22}, icons},
          {"icon-chevrons.svg", {170, 19, 12, 12}, icons},
      },
      {{art.product, {52, 0, 110, 49}, LeftMiddle, 14, true, 1.5, inUse ? palette::Accent : palette::ValueText}},
  };
  // The accent bar covers the 3 leftmost columns of rows 0 to 48, stopping short of the shadow row
  // at 49.
  if (inUse) recipe.fills.push_back({{0, 0, 3, 49}, palette::Accent});
  return recipe;
}

// Tab buttons: grey while not chosen, accent blue while chosen. The button draws its
// picture 3 pixels in and loses the last 3 columns, so the content is centred on
// the 97 columns that show.

struct TabArt {
  int normal;
  int selected;
  const char* icon;
  QRect iconBox;
  const char* iconLetters;  // words drawn inside the icon, or null
  const char* label;
};

// This is the centre of the 97 columns that show (0 to 96). The 30-wide icon from 48-15=33 spans
// 33 to 62, the label box is 2*48+1=97 wide, and the 61-wide underline runs from 18 to 78.
constexpr int TabMiddle = 48;

// The overlay icon is 34 by 24, so its box starts at 48-17=31 to stay centred on column 48.
constexpr TabArt tabArt[] = {
    {skin::TabStatus, skin::TabStatusSelected, page_icons::Status, {TabMiddle - 15, 11, 30, 26}, nullptr, "STATUS"},
    {skin::TabOutput,
     skin::TabOutputSelected,
     page_icons::Output,
     {TabMiddle - 15, 11, 30, 26},
     nullptr,
     "SCALING / OUTPUT"},
    {skin::TabAudio,
     skin::TabAudioSelected,
     page_icons::Audio,
     {TabMiddle - 15, 11, 30, 26},
     nullptr,
     "AUDIO SETTINGS"},
    {skin::TabOverlay,
     skin::TabOverlaySelected,
     page_icons::Overlay,
     {TabMiddle - 17, 12, 34, 24},
     page_icons::OverlayLetters,
     "STATUS DISPLAY"},
    {skin::TabFunction, skin::TabFunctionSelected, page_icons::Function, {TabMiddle - 15, 11, 30, 26}, nullptr, "FUNC"},
};

SkinRecipe tabButton(const TabArt& art, bool selected) {
  const QColor ink = selected ? palette::Accent : palette::MutedText;
  SkinRecipe recipe{
      TabSize,
      palette::Base,
      {},
      {{art.icon, art.iconBox, ink}},
      {{art.label, {0, 42, 2 * TabMiddle + 1, 12}, Centred, 9, true, 0.4, ink}},
  };
  // The letters go into the icon's own box, centred, so they sit inside its drawing.
  if (art.iconLetters) recipe.texts.push_back({art.iconLetters, art.iconBox, Centred, 11, true, 0.5, ink});
  // A 2-pixel underline on rows 60 and 61 of the 65-high tab marks the chosen tab.
  if (selected) recipe.fills.push_back({{TabMiddle - 30, 60, 61, 2}, palette::Accent});
  return recipe;
}

}  // namespace

// The switch has no default, so any number it does not handle falls through to the device table,
// then the tab table, and finally nullopt.
std::optional<SkinRecipe> skinRecipe(int resourceNumber) {
  switch (resourceNumber) {
    case skin::MainBackground:
      return mainBackground();
    case skin::PanelBackground:
      return panelBackground();
    case skin::PageBackground:
      return plain(PanelSize, palette::Base);
    case skin::TabSeparator:
      return tabSeparator();
    case skin::MinimiseButton:
      return titleButton("glyph-minimise.svg");
    case skin::CloseButton:
      return titleButton("glyph-close.svg");
    case skin::ScanButton:
      return scanButton();
    case skin::DeviceBlank:
      return plain(DeviceBlankSize, palette::Sidebar);
  }
  for (const DeviceArt& art : deviceArt) {
    if (art.number == resourceNumber) return deviceButton(art);
  }
  // Each tab entry answers for both its numbers; only a match on selected gives the chosen look.
  for (const TabArt& art : tabArt) {
    if (art.normal == resourceNumber || art.selected == resourceNumber)
      return tabButton(art, art.selected == resourceNumber);
  }
  return std::nullopt;
}

}  // namespace velkor

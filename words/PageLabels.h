#pragma once
// The setting pages' labels as every view of a page shows them, the window's or the
// browser's, top to bottom: each setting's label and its byte in the model's status
// block; the pages' titles in the order of their tabs, and the function page's words.
// Plain C++ beside the lists' words (SettingLists.h).

#include <array>
#include <cstddef>
#include <cstdint>

#include "SettingLists.h"
#include "StatusBlocks.h"

namespace velkor::page_labels {

struct SettingLabel {
  const char* label;
  std::size_t offset;  // the setting's byte in the status block
  // A list whose words follow another setting (the TQ6630's audio sources name the input
  // that feeds the SDI output): its words for that setting's code; null for a fixed list.
  std::array<const char*, 3> (*wordsFollowing)(std::uint8_t) = nullptr;
  std::size_t followedOffset = 0;
  const char* group = nullptr;  // the caption of the group box it stands in
  bool buttons = false;         // one radio button per word, the label the group's caption
};

// The pages' titles, as their tabs have them.
inline constexpr const char* kStatusTitle = "Status";
inline constexpr const char* kOutputTitle = "Scaling / Output";
inline constexpr const char* kAudioTitle = "Audio Settings";
inline constexpr const char* kOverlayTitle = "OSD Status Display";
inline constexpr const char* kFunctionsTitle = "Functions";

inline constexpr std::array<SettingLabel, 3> kOutputPageA{{
    {"Output Format", offsetof(StatusBlockA, outputFormat)},
    {"HDMI Color Space", offsetof(StatusBlockA, hdmiColorSpace)},
    {"AV Output Type", offsetof(StatusBlockA, avOutputType)},
}};

inline constexpr std::array<SettingLabel, 3> kOutputPageB{{
    {"Output Format", offsetof(StatusBlockB, outputFormat)},
    {"SDI Output Source from", offsetof(StatusBlockB, outputSource)},
    {"SDI Audio Source from", offsetof(StatusBlockB, audioSource), lists::sdiAudioSources,
     offsetof(StatusBlockB, outputSource)},
}};

inline constexpr const char* kDeembeddingGroup = "Audio De-Embedding";
inline constexpr std::array<SettingLabel, 2> kAudioPageA{{
    {.label = "AES/EBU & Analog Audio from", .offset = offsetof(StatusBlockA, deembedPair), .group = kDeembeddingGroup},
    {.label = "HDMI Audio Embedding", .offset = offsetof(StatusBlockA, embedSource), .buttons = true},
}};

// The margins' field and slider share the label.
inline constexpr const char* kOverlaysEnableLabel = "Overlays Enable";
inline constexpr const char* kVerticalMarginLabel = "Vertical Margin";
inline constexpr const char* kHorizontalMarginLabel = "Horizonal Margin";
inline constexpr const char* kImageFlipLabel = "Image Flip";

inline constexpr std::array<SettingLabel, 3> kOverlayPageA{{
    {kOverlaysEnableLabel, offsetof(StatusBlockA, overlaysEnable)},
    {kVerticalMarginLabel, offsetof(StatusBlockA, verticalMargin)},
    {kHorizontalMarginLabel, offsetof(StatusBlockA, horizontalMargin)},
}};

inline constexpr std::array<SettingLabel, 4> kOverlayPageB{{
    {kOverlaysEnableLabel, offsetof(StatusBlockB, overlaysEnable)},
    {kVerticalMarginLabel, offsetof(StatusBlockB, verticalMargin)},
    {kHorizontalMarginLabel, offsetof(StatusBlockB, horizontalMargin)},
    {kImageFlipLabel, offsetof(StatusBlockB, mirrorImage)},
}};

// The function page: the apply mode's group, label and list (a mode's position is its
// value), the button that sends what Manual Apply holds, the settings file's buttons and
// the custom slots' buttons (slot 1 first).
inline constexpr const char* kApplyModeGroup = "Auto or Manual Configuration";
inline constexpr const char* kApplyModeLabel = "Setting";
inline constexpr std::array kApplyModes = {"Auto Apply", "Manual Apply"};
inline constexpr const char* kApplyLabel = "Apply";
inline constexpr const char* kSettingsFileGroup = "Save or Load Settings";
inline constexpr const char* kSaveSettingsLabel = "Save Settings";
inline constexpr const char* kLoadSettingsLabel = "Load Settings";
inline constexpr const char* kLoadDefaultsLabel = "Load Defaults";
inline constexpr std::array kSaveCustomLabels = {"Save to Custom1", "Save to Custom2"};

}  // namespace velkor::page_labels

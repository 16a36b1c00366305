#pragma once
// The setting pages' labels as every view of a page shows them, the window's or the
// browser's, top to bottom: each setting's label and its byte in the model's status
// block. Plain C++ beside the lists' words (SettingLists.h).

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
};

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

}  // namespace velkor::page_labels

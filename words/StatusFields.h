#pragma once
// The status pages' fields as they stand on the page, top to bottom: each one's label
// and which of the status texts (StatusTexts.h) fills it. Plain C++, so that every view
// of a status page, the window's or the browser's, names and orders them alike.

#include <array>
#include <cstddef>

namespace velkor::status_text {

inline constexpr const char* kCustomNameLabel = "Custom Name";
inline constexpr const char* kSaveLabel = "Save";
// What the custom name's field shows when the converter reports no name, or its model's
// word for one.
inline constexpr const char* kProductNameA = "KLMTR-4";
inline constexpr const char* kProductNameB = "LKMTR-4";

struct StatusField {
  const char* label;
  std::size_t text;  // its position in statusTextsA's or statusTextsB's texts
};

inline constexpr std::array<StatusField, 7> kStatusFieldsA{{
    {"Firmware Version", 0},
    {"SDI Input Status", 1},
    {"HDMI Output Status", 2},
    {"AV Output Status", 6},
    {"Audio De-Embedding Status", 3},
    {"HDMI Audio Embedding Status", 4},
    {"HDMI Color Space", 5},
}};

inline constexpr std::array<StatusField, 5> kStatusFieldsB{{
    {"Firmware Version", 0},
    {"Input Source Format", 1},
    {"Output Source Format", 2},
    {"SDI Output Source from", 3},
    {"SDI Audio Source from", 4},
}};

}  // namespace velkor::status_text

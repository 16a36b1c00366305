#pragma once

// The drawing under skin/ that stands for each page: on the page's tab in the window,
// beside the page's heading in the browser panel. Free of Qt for the panel's build.
namespace velkor::page_icons {

inline constexpr const char* Status = "icon-status.svg";
inline constexpr const char* Output = "icon-output.svg";
inline constexpr const char* Audio = "icon-audio.svg";
inline constexpr const char* Overlay = "icon-osd-frame.svg";
inline constexpr const char* OverlayLetters = "OSD";  // written inside the overlay's drawing
inline constexpr const char* Function = "icon-function.svg";

}  // namespace velkor::page_icons

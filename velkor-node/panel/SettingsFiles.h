#pragma once
// The browser panel's settings files, written and read by the very code the window uses
// (settings/), so that a file saved at a desk loads in a browser and back. The page holds
// the values; the node only converts, statelessly: it touches no converter and keeps
// nothing, so, like the panel's files, it needs no token.
//
//   POST /panel/settings/MODEL/write   the page's values as JSON  -> the file's bytes
//   POST /panel/settings/MODEL/read    a file's bytes             -> its values as JSON,
//                                                                   or the window's refusal
//
// The values, both ways: {"mode": BYTE, "settings": {"ROLE:LEVELpINDEX": BYTE, ...},
// "kept": {"OFFSET": BYTE, ...}}. A setting is named as the page names the IS-12
// property it is; an item of the file that no property stands for (the TQ4410's overlay
// item flags) is kept by its byte in the model's block, for the page to hand back. A
// read adds "missing": the items the file lacks, which read as 0, as "SECTION/KEY". A
// refusal is the node's JSON error, its "error" the sentence the window shows.

#include <cstddef>
#include <optional>
#include <string_view>

#include "FileRead.h"
#include "HttpMessages.h"

namespace velkor::node::panel {

inline constexpr std::string_view kSettingsPath = "/panel/settings/";
// The largest body a read takes: one byte past the largest settings file, so that a file
// cut there by the page is refused in the window's words, and anything larger by the
// server.
inline constexpr std::size_t kSettingsBodyLimit = kSettingsFileLimit + 1;
// The largest JSON of values a write takes: a page's is a few hundred bytes.
inline constexpr std::size_t kSettingsJsonLimit = 4096;

// The answer for a request below kSettingsPath; nothing for any other.
std::optional<http::Response> settingsFileAnswer(const http::Request& request);

}  // namespace velkor::node::panel

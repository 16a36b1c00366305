#pragma once
// Letter case as protocols mean it (HTTP schemes and tokens, host names, OAuth's token
// type): ASCII letters only, every other byte itself. Safe for any byte a peer sends,
// unlike std::tolower on a plain char, which is undefined for bytes from 0x80 up.

#include <algorithm>
#include <string_view>

namespace velkor::node {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace velkor::node

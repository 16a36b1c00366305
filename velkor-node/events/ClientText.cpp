#include "ClientText.h"

#include <cstdint>

namespace velkor::node::events {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// Characters that are not control bytes yet still end a line or turn the text around in a
// terminal or a log viewer: C1 controls (NEL among them), the line and paragraph separators,
// and the bidirectional overrides and isolates.
bool isHiddenControl(std::uint32_t codePoint) {
  return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::uint32_t codePointOf(std::string_view sequence) {
  static constexpr std::uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t value = static_cast<std::uint8_t>(sequence[0]) & kLeadMask[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) value = (value << 6) | (static_cast<std::uint8_t>(sequence[i]) & 0x3F);
  return value;
}

void appendCodePointEscape(std::string& out, std::uint32_t codePoint) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xF];
}

void appendEscape(std::string& out, std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: out += "\\x"; out += kHex[byte >> 4]; out += kHex[byte & 0xF];
  }
}

}  // namespace

std::string clientText(std::string_view text, std::size_t limit, ClientTextEscapes escapes) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && i < limit) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '\\' && escapes == ClientTextEscapes::DoubleBackslash) out += '\\';
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const std::size_t length = byte >= 0x80 ? utf8SequenceLength(text.substr(i)) : 0;
    // A character is kept whole or not at all, so a cut never leaves half of one.
    if (length != 0 && i + length <= limit) {
      const std::string_view sequence = text.substr(i, length);
      if (const std::uint32_t codePoint = codePointOf(sequence); isHiddenControl(codePoint))
        appendCodePointEscape(out, codePoint);
      else
        out.append(sequence);
      i += length;
    } else if (length != 0) {
      break;
    } else {
      appendEscape(out, byte);
      ++i;
    }
  }
  if (i < text.size()) out += "…(" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace velkor::node::events

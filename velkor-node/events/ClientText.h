#pragma once
// A text a client sent (a token's claims, an issuer, a path, a header value), made safe to
// put into a log line: control characters and bytes that are not UTF-8 are written as
// escapes, so that no client can end a line and start one of its own, and the text is cut
// to a length that keeps a line a line, its end marked, whatever the client sent.

#include <cstddef>
#include <string>
#include <string_view>

namespace velkor::node::events {

inline constexpr std::size_t kClientTextLimit = 200;  // bytes of the client's text kept

// A backslash is doubled, so that an escape cannot be faked by sending one; a text that is
// already an unambiguous encoding (ASCII JSON) keeps its own.
enum class ClientTextEscapes { DoubleBackslash, LeaveBackslash };

std::string clientText(std::string_view text, std::size_t limit = kClientTextLimit,
                       ClientTextEscapes escapes = ClientTextEscapes::DoubleBackslash);

}  // namespace velkor::node::events

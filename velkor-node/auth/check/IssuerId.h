#pragma once
// An authorization server's issuer identifier (RFC 8414) in the one form the node keeps,
// compares and looks up everywhere: as given, byte for byte, except that a final '/' is
// dropped. IS-10 advertises an issuer's path without its final '/' (TXT "api_selector"),
// so "https://auth.example.com/" and "https://auth.example.com" are one issuer, whether
// the node meets it configured, in a server's metadata or in a token's "iss".

#include <string>
#include <string_view>

namespace velkor::node::auth {

std::string issuerId(std::string_view issuer);

}  // namespace velkor::node::auth

#pragma once
// What an authorization server says of itself (RFC 8414): who it is, and where its keys,
// tokens, sign-in and client registration are. Read from its metadata document, and held to the
// identifier the node fetched it for.

#include <optional>
#include <string>
#include <string_view>

#include "Url.h"

namespace velkor::node::auth {

inline constexpr std::string_view kMetadataPath = "/.well-known/oauth-authorization-server";

struct ServerMetadata {
  std::string issuer;                      // its issuerId
  http::Url keys;                          // "jwks_uri"
  std::optional<http::Url> tokens;         // "token_endpoint"
  std::optional<http::Url> registration;   // "registration_endpoint"
  std::optional<http::Url> authorization;  // "authorization_endpoint", where a browser signs in
};

struct MetadataRead {
  std::optional<ServerMetadata> metadata;
  std::string problem;
};

MetadataRead readMetadata(std::string_view json);

// Where the metadata of the server with this issuer identifier is: the well-known path
// between the issuer's host and its own path. Nullopt when the issuer is no http(s) URL.
std::optional<http::Url> metadataUrlOf(std::string_view issuer);

// Whether the issuer a server's metadata declares is the identifier the node fetched it
// for (RFC 8414, 3.3): the same scheme, port and path (a final '/' aside, as issuerId
// has it), and the same host, by name (letter case and DNS's final dot aside) or as the
// address the node reached it at, since a server found by name may call itself by its
// address.
bool declaresItself(const http::Url& identifier, std::string_view declared, std::string_view reachedAddress);

}  // namespace velkor::node::auth

/*
 * Reads an authorization server's RFC 8414 metadata document, builds the URL that document is
 * fetched from for an issuer, and checks that the issuer the document declares is the one it was
 * fetched for. readMetadata requires only issuer and jwks_uri; the token, registration and
 * authorization endpoints are kept when present and parseUrl accepts them.
 */
#include "ServerMetadata.h"

#include <nlohmann/json.hpp>

#include "AsciiCase.h"
#include "IssuerId.h"

namespace velkor::node::auth {
namespace {

using nlohmann::json;

// Nullopt when the member is absent, is not a string, or is text parseUrl refuses.
std::optional<http::Url> urlMember(const json& document, const char* name) {
  if (!document.contains(name) || !document[name].is_string()) return std::nullopt;
  return http::parseUrl(document[name].get_ref<const std::string&>());
}

// "auth.example." and "auth.example" name the same DNS host.
std::string_view withoutFinalDot(std::string_view host) { return host.ends_with('.') ? host.substr(0, host.size() - 1) : host; }

// A path as issuers are compared: "/" and "" alike, a final '/' aside.
std::string_view issuerPath(std::string_view target) { return target.ends_with('/') ? target.substr(0, target.size() - 1) : target; }

}  // namespace

MetadataRead readMetadata(std::string_view text) {
  // Parsed with no callback and exceptions off, so malformed text yields a discarded value instead
  // of throwing.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return {std::nullopt, "not a JSON object"};
  if (!document.contains("issuer") || !document["issuer"].is_string()) return {std::nullopt, "no issuer"};
  const std::optional<http::Url> keys = urlMember(document, "jwks_uri");
  if (!keys) return {std::nullopt, "no jwks_uri"};
  // The declared issuer is stored in its issuerId form, the form declaresItself and metadataUrlOf
  // compare and build from.
  return {ServerMetadata{issuerId(document["issuer"].get<std::string>()), *keys, urlMember(document, "token_endpoint"),
                         urlMember(document, "registration_endpoint"), urlMember(document, "authorization_endpoint")},
          {}};
}

std::optional<http::Url> metadataUrlOf(std::string_view issuer) {
  std::optional<http::Url> url = http::parseUrl(issuerId(issuer));
  if (!url) return std::nullopt;
  // The issuer's path (none, or "/x-nmos/auth/v1.0") follows the well-known path.
  const std::string path = url->target == "/" ? std::string() : url->target;
  url->target = std::string(kMetadataPath) + path;
  return url;
}

bool declaresItself(const http::Url& identifier, std::string_view declared, std::string_view reachedAddress) {
  const std::optional<http::Url> named = http::parseUrl(declared);
  // RFC 8414, 2: an issuer has no query or fragment.
  if (!named || declared.find_first_of("?#") != std::string_view::npos) return false;
  if (named->tls != identifier.tls || named->port != identifier.port) return false;
  if (issuerPath(named->target) != issuerPath(identifier.target)) return false;
  // The address is compared exactly, with no case folding; an empty address never matches.
  return equalsIgnoringCase(withoutFinalDot(named->host), withoutFinalDot(identifier.host)) ||
         (!reachedAddress.empty() && named->host == reachedAddress);
}

}  // namespace velkor::node::auth

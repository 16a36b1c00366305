#pragma once
// The absolute http and https URLs the node is given (an authorization server's
// endpoints, its issuer): scheme, host, port and target, ready for the HTTP client.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::node::http {

struct Url {
  bool tls = false;    // https
  std::string host;    // a name or an address; an IPv6 address without its brackets
  std::string port;    // the scheme's own when the URL names none
  std::string target;  // path and query, "/" at least

  // The URL again, scheme, host, port and target, as RFC 8414 compares issuers.
  std::string text() const;
};

// Nullopt for anything but an absolute http or https URL with a host.
std::optional<Url> parseUrl(std::string_view text);

// The values of the query parameter `name` of a request target, as written (still
// escaped), in their order; a fragment is no part of the query.
std::vector<std::string_view> queryValues(std::string_view target, std::string_view name);

// A query value with its percent escapes and '+' (a blank) undone; nullopt for an escape
// that is cut short or not hexadecimal.
std::optional<std::string> formDecoded(std::string_view text);

}  // namespace velkor::node::http

/*
 * Parses the absolute http and https URLs the node is configured with into a Url, always filling
 * in the port and always starting the target with '/'. Url::text turns such a Url back into a
 * string. queryValues and formDecoded work on request targets instead: the first picks the raw
 * values of one parameter, and the second undoes their escapes.
 */
#include "Url.h"

#include <algorithm>
#include <charconv>

namespace velkor::node::http {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr const char* kHttpPort = "80";
constexpr const char* kHttpsPort = "443";

}  // namespace

std::string Url::text() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(tls ? kHttps : kHttp) + (v6 ? "[" + host + "]" : host) + ":" + port + target;
}

std::optional<Url> parseUrl(std::string_view text) {
  Url url;
  if (text.starts_with(kHttps)) {
    url.tls = true;
    text.remove_prefix(kHttps.size());
  } else if (text.starts_with(kHttp)) {
    text.remove_prefix(kHttp.size());
  } else {
    return std::nullopt;
  }
  const std::size_t pathStart = text.find_first_of("/?#");
  std::string_view authority = text.substr(0, pathStart);
  std::string_view rest = pathStart == std::string_view::npos ? std::string_view() : text.substr(pathStart);
  rest = rest.substr(0, rest.find('#'));
  // No user information: a URL that carries a password is no endpoint of ours.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    // After ']' there may be only ":port" or nothing.
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else {
    // Without brackets the first colon splits off the port, so an unbracketed IPv6 address leaves
    // a non-numeric port and is refused.
    const std::size_t colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (url.host.empty()) return std::nullopt;
  if (!port.empty()) {
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc{} || end != port.data() + port.size() || number == 0 || number > 65535) return std::nullopt;
    // The port is rewritten from its number, so "0080" becomes "80".
    url.port = std::to_string(number);
  } else {
    url.port = url.tls ? kHttpsPort : kHttpPort;
  }
  url.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
  return url;
}

std::vector<std::string_view> queryValues(std::string_view target, std::string_view name) {
  std::vector<std::string_view> values;
  const std::size_t query = target.find('?');
  if (query == std::string_view::npos) return values;
  std::string_view rest = target.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    // The last parameter has no '&', so end is then its length, and the removal below clears what
    // remains.
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view parameter = rest.substr(0, end);
    // "x=" gives an empty value, while a bare "x" or "xy=1" gives none. For name "x",
    // "/p?x=1&xy=2&x=&x" gives "1" and "".
    if (parameter.size() > name.size() && parameter.starts_with(name) && parameter[name.size()] == '=')
      values.push_back(parameter.substr(name.size() + 1));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return values;
}

std::optional<std::string> formDecoded(std::string_view text) {
  const auto hexDigit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i] == '+' ? ' ' : text[i];
      continue;
    }
    // Two characters must follow '%', so a trailing "%4" or "%zz" gives nullopt. For example,
    // "a%2Fb+c" decodes to "a/b c".
    const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = high < 0 ? -1 : hexDigit(text[i + 2]);
    if (low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace velkor::node::http

/*
 * Checks a request header, before any body is read, against the rules for framing, for Host and
 * for WebSocket upgrades. Each failure becomes a HeaderRefusal holding the node's JSON error, the
 * text for the log, and whether the connection must close. checkFraming splits every
 * Transfer-Encoding line into codings through transferCodings and trimmed, while checkUpgrade
 * reads only the Sec-WebSocket fields. Versions are compared as Beast stores them, major times ten
 * plus minor, so 11 is HTTP/1.1.
 */
#include "RequestRules.h"

#include <algorithm>
#include <boost/beast/http/field.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "AsciiCase.h"
#include "ClientText.h"

namespace velkor::node::http {
namespace {

namespace bhttp = boost::beast::http;

constexpr std::string_view kChunked = "chunked";
// The one WebSocket version there is (RFC 6455), and the longest key Beast's accept
// takes: the base64 of 16 bytes.
constexpr std::string_view kWebSocketVersion = "13";
constexpr std::size_t kWebSocketKeyChars = 24;
constexpr const char* kWebSocket = "websocket";
constexpr const char* kUpgradeOption = "upgrade";
constexpr unsigned kHttp11 = 11;

constexpr unsigned kBadRequest = 400;
constexpr unsigned kNotImplemented = 501;
constexpr unsigned kUpgradeRequired = 426;

// The error answer is built with the request's own HTTP version.
HeaderRefusal refusal(unsigned status, std::string why, bool close, const RequestHeader& header) {
  Response answer = errorResponse(status, why, header.version());
  return {std::move(answer), std::move(why), close};
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t";
  const std::size_t first = text.find_first_not_of(kWhitespace);
  // A value of only blanks and tabs gives an empty view, which transferCodings then skips as an
  // empty list element.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// The transfer codings of every Transfer-Encoding line in order, without their
// parameters; empty list elements are allowed and skipped.
std::vector<std::string_view> transferCodings(const RequestHeader& header) {
  std::vector<std::string_view> codings;
  const auto [first, last] = header.equal_range(bhttp::field::transfer_encoding);
  for (auto line = first; line != last; ++line) {
    // The views kept point into the header's own field storage, so the returned list is good only
    // while the header is.
    std::string_view rest(line->value().data(), line->value().size());
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view element = rest.substr(0, comma);
      // Parameters after ';' are cut before trimming, so " gzip ; q=1 " gives "gzip", and "a,
      // ,chunked" gives the two codings a and chunked.
      const std::string_view coding = trimmed(element.substr(0, element.find(';')));
      if (!coding.empty()) codings.push_back(coding);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return codings;
}

bool isChunked(std::string_view coding) { return equalsIgnoringCase(coding, kChunked); }

}  // namespace

std::optional<HeaderRefusal> checkFraming(const RequestHeader& header) {
  // A missing or repeated Host is refused with the connection left open, since the body's framing
  // is not in doubt.
  if (header.version() >= kHttp11 && header.count(bhttp::field::host) != 1)
    return refusal(kBadRequest, "an HTTP/1.1 request names its Host once", false, header);
  if (header.count(bhttp::field::transfer_encoding) == 0) return std::nullopt;
  // Framing is where requests get smuggled past one server to the next: whatever is not
  // plainly chunked ends the connection.
  if (header.version() < kHttp11) return refusal(kBadRequest, "Transfer-Encoding in an HTTP/1.0 request", true, header);
  const std::vector<std::string_view> codings = transferCodings(header);
  // For example, "chunked, gzip" ends with gzip and is refused with 400, and so is a
  // Transfer-Encoding made only of commas and blanks.
  if (codings.empty() || !isChunked(codings.back()))
    return refusal(kBadRequest, "a request's Transfer-Encoding ends with chunked", true, header);
  // codings is known to be non-empty here, so size minus one cannot wrap.
  const std::span<const std::string_view> before = std::span(codings).first(codings.size() - 1);
  if (std::any_of(before.begin(), before.end(), isChunked))
    return refusal(kBadRequest, "chunked applied twice", true, header);
  // "gzip, chunked" leaves gzip before chunked, which gives a 501 naming gzip; only the first
  // unsupported coding is named.
  if (!before.empty())
    return refusal(kNotImplemented, "transfer coding " + events::clientText(before.front()) + " not supported", true, header);
  return std::nullopt;
}

std::optional<HeaderRefusal> checkUpgrade(const RequestHeader& header) {
  // None of the upgrade refusals closes the connection, because an upgrade request carries no body
  // to misframe.
  if (header.version() != kHttp11) return refusal(kBadRequest, "a WebSocket upgrade is HTTP/1.1", false, header);
  const auto key = header.find(bhttp::field::sec_websocket_key);
  if (key == header.end() || key->value().empty()) return refusal(kBadRequest, "no Sec-WebSocket-Key", false, header);
  if (key->value().size() > kWebSocketKeyChars)
    return refusal(kBadRequest, "Sec-WebSocket-Key too long", false, header);
  const auto version = header.find(bhttp::field::sec_websocket_version);
  if (version == header.end()) return refusal(kBadRequest, "no Sec-WebSocket-Version", false, header);
  // The comparison is exact, so a list such as "8, 13" is also answered with 426.
  if (std::string_view(version->value().data(), version->value().size()) != kWebSocketVersion) {
    HeaderRefusal refused =
        refusal(kUpgradeRequired, "WebSocket version " + std::string(kWebSocketVersion) + " only", false, header);
    refused.answer.set(bhttp::field::sec_websocket_version, std::string(kWebSocketVersion));
    // A 426 names the protocol to upgrade to, and marks that field for this hop only.
    refused.answer.set(bhttp::field::upgrade, kWebSocket);
    refused.answer.set(bhttp::field::connection, kUpgradeOption);
    return refused;
  }
  return std::nullopt;
}

}  // namespace velkor::node::http

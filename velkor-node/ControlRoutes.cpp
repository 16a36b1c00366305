/*
 * Keeps one control endpoint per converter, keyed by device id, and hands upgraded connections to
 * the endpoint named in the request path. The constructor registers the hub's present converters
 * and watches the hub to add and drop endpoints as converters come and go. grantOf turns token
 * claims into read and write rules over role paths, plus a closing time. authorOf names who made a
 * change, and route carries both into the endpoint's accept.
 */
#include "ControlRoutes.h"

#include <string_view>

#include "AccessRules.h"
#include "HttpGate.h"
#include "Resources.h"
#include "TokenCheck.h"

namespace velkor::node {
namespace {

// Whether one of a claim's patterns takes in the object at `rolePath`: a pattern names
// it, or a block above it, or everything below it ("root.*" takes in the root block too).
bool anyIncludes(const std::vector<std::string>& patterns, const std::string& rolePath) {
  // Tried as well as rolePath itself, so a pattern written for what lies below an object also
  // takes in the object.
  const std::string below = rolePath + ".";
  for (const std::string& pattern : patterns) {
    if (auth::patternMatches(pattern, rolePath) || auth::patternMatches(pattern, below)) return true;
    const std::string_view path(rolePath);
    // Walks back one dot at a time: for root.output.format it tries root.output, then root. dot >
    // 0 stops before a leading dot would give an empty prefix or dot - 1 would wrap.
    for (std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0; dot = path.rfind('.', dot - 1))
      if (auth::patternMatches(pattern, path.substr(0, dot))) return true;
  }
  return false;
}

// The rule owns its patterns; with none, it takes in nothing.
std::function<bool(const std::string&)> ruleOf(std::vector<std::string> patterns) {
  return [patterns = std::move(patterns)](const std::string& rolePath) { return anyIncludes(patterns, rolePath); };
}

// When a control connection of a token expiring at `expires` (seconds since 1970) is
// closed: its expiry and the clocks' skew, or never for a token that outlives what the
// system clock can count (the year 2262), rather than a sum that overflows into the past.
std::optional<std::chrono::system_clock::time_point> closingTimeOf(std::int64_t expires) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  // The largest and smallest whole-second counts a system_clock time point can hold.
  const std::int64_t latest = std::chrono::duration_cast<seconds>(system_clock::time_point::max().time_since_epoch()).count();
  const std::int64_t earliest = std::chrono::duration_cast<seconds>(system_clock::time_point::min().time_since_epoch()).count();
  const std::int64_t skew = auth::TokenCheck::kClockSkewSeconds;
  // Adding the skew here would overflow, so the connection gets no closing time.
  if (expires > latest - skew) return std::nullopt;
  // Expiries at or below earliest are raised to earliest + 1 to keep the conversion in range. An
  // expiry of 1000 with a skew of s closes at 1000 + s seconds.
  return system_clock::time_point(seconds(std::max(expires, earliest + 1) + skew));
}

}  // namespace

// Pools the read and write patterns of every claim in kControlRightsClaims that the token carries.
// Missing claims add nothing, so a token with none may neither read nor write.
control::Grant grantOf(const auth::TokenClaims& claims) {
  std::vector<std::string> read, write;
  for (const char* api : auth::kControlRightsClaims) {
    const auto found = claims.rights.find(std::string_view(api));
    if (found == claims.rights.end()) continue;
    read.insert(read.end(), found->second.read.begin(), found->second.read.end());
    write.insert(write.end(), found->second.write.begin(), found->second.write.end());
  }
  return {{ruleOf(std::move(read)), ruleOf(std::move(write))}, closingTimeOf(claims.expires)};
}

// The change author is the client's address as text, the token's subject and its client id.
events::ChangeAuthor authorOf(const http::ClientAddress& client, const auth::TokenClaims& claims) {
  return {client.to_string(), claims.subject, claims.clientId};
}

ControlRoutes::ControlRoutes(ConverterHub& hub, control::ControlEndpoint::Options options,
                             control::KeptValueStore& kept, control::QueueBudget& budget, events::NodeEvents& events,
                             events::ChangeLog& changes)
    : options_(options), kept_(kept), budget_(budget), events_(events), changes_(changes) {
  // Present converters get endpoints now. The watch adds one for each arriving converter and drops
  // the endpoint when a converter leaves.
  for (ConverterAccess* converter : hub.converters()) add(*converter);
  hub.watch({[this](ConverterAccess& converter) { add(converter); },
             [this](const ConverterInfo& info) { endpoints_.erase(info.deviceId); }});
}

void ControlRoutes::add(ConverterAccess& converter) {
  // insert_or_assign replaces any endpoint already held for the same device id.
  endpoints_.insert_or_assign(converter.info().deviceId,
                              std::make_unique<control::ControlEndpoint>(
                                  converter, options_, kept_.converter(converter.info()), budget_, events_, changes_));
}

http::UpgradeTaker ControlRoutes::route(const http::Request& request, events::ChangeAuthor author,
                                        control::Grant grant) {
  std::string_view path(request.target().data(), request.target().size());
  // The query string is cut off before matching, and whatever follows the prefix must be a device
  // id exactly.
  path = path.substr(0, path.find('?'));
  // An empty taker means this request is not a control route.
  if (!path.starts_with(kControlPathPrefix)) return {};
  path.remove_prefix(std::string_view(kControlPathPrefix).size());
  const auto found = endpoints_.find(path);
  if (found == endpoints_.end()) return {};
  control::ControlEndpoint* endpoint = found->second.get();
  // The taker holds the endpoint found now, and hands it the upgraded stream with this request's
  // grant and author.
  return [endpoint, grant = std::move(grant), author = std::move(author)](http::UpgradedStream stream,
                                                                          http::Request upgrade) mutable {
    endpoint->accept(std::move(stream), std::move(upgrade), std::move(grant), std::move(author));
  };
}

}  // namespace velkor::node

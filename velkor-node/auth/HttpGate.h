#pragma once
// Authorization at the door of the node's HTTP server: the token taken from a request
// (BearerToken), checked, and a refusal made into the answer a client expects: 400, 401
// or 403 with WWW-Authenticate, 503 with Retry-After, an NMOS error body either way. A
// token of a trusted issuer that names a key the node lacks has its issuer asked for its
// keys (FetchKeys) while the client is told to come back. Every refusal is counted by
// reason, and logged with the client's address at most once a minute a reason, whatever
// the client's text made safe; no token is ever written anywhere. CORS pre-flight
// requests (OPTIONS) pass untouched.

#include <array>
#include <boost/asio/ip/address.hpp>
#include <functional>
#include <optional>
#include <string>

#include "BearerToken.h"
#include "HttpMessages.h"
#include "NodeEvents.h"
#include "TokenCheck.h"
#include "UnixClock.h"

namespace velkor::node::auth {

// What a client that must come back is told to wait: the time for the node to fetch a key.
inline constexpr int kRetryAfterSeconds = 2;

// A WebSocket upgrade to a control endpoint, decided: the refusal to answer with, or the
// verified token's claims, for the session to apply object by object.
struct ControlAdmission {
  std::optional<http::Response> refusal;
  TokenClaims claims;  // of the token, when admitted
};

class HttpGate {
 public:
  // Asks a trusted issuer for its keys again.
  using FetchKeys = std::function<void(const std::string& issuer)>;

  // `events`: where refusals are counted and logged; it outlives the gate.
  HttpGate(const TokenCheck& check, FetchKeys fetchKeys, UnixClock clock, events::NodeEvents& events);

  // The refusal to answer with instead of serving the request, or none.
  std::optional<http::Response> screen(const http::Request& request, const boost::asio::ip::address& client);

  // A WebSocket upgrade to a control endpoint: a valid token for this node that grants
  // rights on an IS-12 device model ("x-nmos-control", or "x-nmos-ncp" after the API's
  // own name), from its header or its access_token parameter.
  ControlAdmission admitControl(const http::Request& request, const boost::asio::ip::address& client);

 private:
  TokenVerdict verdictOn(const PresentedToken& presented, const std::function<TokenVerdict(std::string_view)>& check);
  http::Response refuse(const TokenVerdict& verdict, const http::Request& request, const boost::asio::ip::address& client);

  const TokenCheck& check_;
  FetchKeys fetchKeys_;
  UnixClock clock_;
  events::NodeEvents& events_;
};

// The API names whose claims give rights on an IS-12 device model's role paths.
inline constexpr std::array<const char*, 2> kControlRightsClaims{"control", "ncp"};

}  // namespace velkor::node::auth

#pragma once
// The one token a request carries (RFC 6750): in its Authorization header, "Bearer" (any
// letter case) and one or more spaces before it; or, where the request may carry it there,
// in the access_token parameter of its query. A request that carries a token more than
// one way (two headers, two parameters, a header and a parameter) carries none the node
// may choose from, and is refused as invalid_request; a header of another scheme, or none,
// carries a token that is none.

#include <optional>
#include <string_view>

#include "HttpMessages.h"
#include "TokenCheck.h"

namespace velkor::node::auth {

// Where the access_token parameter counts. IS-10 allows it for the request that opens a
// WebSocket alone, as browsers' WebSockets cannot set a header; anywhere else a token
// would end up in logs and histories that keep URLs.
enum class QueryToken { Ignored, Accepted };

struct PresentedToken {
  std::string_view token;               // empty: none
  std::optional<TokenRefusal> refusal;  // InvalidRequest or Malformed, before any check
  std::string_view problem;             // why, for the log
};

PresentedToken presentedToken(const http::Request& request, QueryToken query);

}  // namespace velkor::node::auth

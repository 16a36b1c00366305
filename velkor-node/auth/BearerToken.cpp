/*
 * Picks the single bearer token a request presents, from its Authorization header or, where
 * allowed, its access_token query parameter, and returns a refusal before any check when there is
 * more than one or the header is of another scheme.
 */
#include "BearerToken.h"

#include <algorithm>

#include "AsciiCase.h"
#include "Url.h"

namespace velkor::node::auth {
namespace {

namespace bhttp = boost::beast::http;

constexpr std::string_view kBearerScheme = "Bearer";
constexpr std::string_view kAccessTokenParameter = "access_token";

// The credentials of a Bearer header (RFC 6750, 2.1: "Bearer" 1*SP b64token); nullopt for
// another scheme or none.
std::optional<std::string_view> bearerCredentials(std::string_view value) {
  if (!startsWithIgnoringCase(value, kBearerScheme)) return std::nullopt;
  std::string_view rest = value.substr(kBearerScheme.size());
  const std::size_t token = rest.find_first_not_of(' ');
  // Zero means no space followed "Bearer", as in "Bearerabc", and npos means only spaces did; both
  // are no token.
  if (token == 0 || token == std::string_view::npos) return std::nullopt;
  return rest.substr(token);
}

}  // namespace

PresentedToken presentedToken(const http::Request& request, QueryToken query) {
  const std::string_view target(request.target().data(), request.target().size());
  const std::size_t headers = request.count(bhttp::field::authorization);
  const std::vector<std::string_view> parameters =
      query == QueryToken::Accepted ? http::queryValues(target, kAccessTokenParameter) : std::vector<std::string_view>{};
  // With the query ignored, a parameter beside a header is still a second way in.
  const std::size_t ignoredParameters = query == QueryToken::Ignored && headers > 0 ? http::queryValues(target, kAccessTokenParameter).size() : 0;
  // With the query ignored, a header plus one parameter counts 2 and is refused, while a parameter
  // alone counts 0 and the request carries no token.
  if (headers + parameters.size() + ignoredParameters > 1)
    return {{}, TokenRefusal::InvalidRequest, "a token presented more than one way"};
  if (parameters.size() == 1) return {parameters.front(), std::nullopt, {}};
  // No header and no usable parameter: an empty token with no refusal.
  if (headers == 0) return {};
  const auto header = request.find(bhttp::field::authorization);
  const std::string_view value(header->value().data(), header->value().size());
  const std::optional<std::string_view> credentials = bearerCredentials(value);
  if (!credentials) return {{}, TokenRefusal::Malformed, "an Authorization header that is no Bearer token"};
  return {*credentials, std::nullopt, {}};
}

}  // namespace velkor::node::auth

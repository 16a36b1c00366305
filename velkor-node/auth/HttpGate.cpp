/*
 * Decides by its bearer token whether an HTTP request or the opening of a control WebSocket may
 * proceed. screen serves ordinary requests, ignoring a query token and asking for read or write
 * access by method; admitControl accepts a query token and also demands a control rights claim.
 * Both go through verdictOn, which turns an early refusal from presentedToken into a verdict, or
 * runs the check and asks for a missing issuer key; refuse logs the refusal and builds the error
 * response with its Bearer challenge.
 */
#include "HttpGate.h"

#include <algorithm>
#include <string_view>

#include "ClientText.h"

namespace velkor::node::auth {
namespace {

namespace bhttp = boost::beast::http;
using events::clientText;

constexpr std::string_view kBearerChallenge = "Bearer ";

std::string_view targetOf(const http::Request& request) {
  return std::string_view(request.target().data(), request.target().size());
}

// What the log says of a token: whose it is, never the token.
std::string whose(const TokenVerdict& verdict) {
  // No claims: the log line names nobody.
  if (!verdict.claims) return {};
  std::string text = " (issuer " + clientText(verdict.claims->issuer);
  if (!verdict.claims->subject.empty()) text += ", subject " + clientText(verdict.claims->subject);
  if (!verdict.claims->clientId.empty()) text += ", client " + clientText(verdict.claims->clientId);
  return text + ")";
}

// RFC 6750, 3: the error code a refusal names, if any. Written as the simplest clients
// read it (AMWA's tool among them): no quotes, no space after a comma.
std::string challengeOf(TokenRefusal refusal, const std::string& realm) {
  std::string challenge = std::string(kBearerChallenge) + "realm=" + realm;
  const unsigned status = refusalStatus(refusal);
  // 400 names invalid_request, 401 names invalid_token unless no token was presented, 403 names
  // insufficient_scope; any other status gets the realm alone, as in "Bearer realm=host".
  if (status == 400) challenge += ",error=invalid_request";
  if (status == 401 && refusal != TokenRefusal::NoToken) challenge += ",error=invalid_token";
  if (status == 403) challenge += ",error=insufficient_scope";
  return challenge;
}

}  // namespace

HttpGate::HttpGate(const TokenCheck& check, FetchKeys fetchKeys, UnixClock clock, events::NodeEvents& events)
    : check_(check), fetchKeys_(std::move(fetchKeys)), clock_(std::move(clock)), events_(events) {}

TokenVerdict HttpGate::verdictOn(const PresentedToken& presented,
                                 const std::function<TokenVerdict(std::string_view)>& check) {
  // A refusal found while reading the request is returned as it is, with no check and no claims.
  if (presented.refusal) return {presented.refusal, std::string(presented.problem), std::nullopt, {}};
  TokenVerdict verdict = check(presented.token);
  // The token's trusted issuer may have a key the node lacks: asked while the client waits.
  if (!verdict.askIssuer.empty() && fetchKeys_) fetchKeys_(verdict.askIssuer);
  return verdict;
}

std::optional<http::Response> HttpGate::screen(const http::Request& request, const boost::asio::ip::address& client) {
  const bhttp::verb method = request.method();
  // OPTIONS passes without a token.
  if (method == bhttp::verb::options) return std::nullopt;
  // GET and HEAD need read access; every other method needs write access.
  const Access access = method == bhttp::verb::get || method == bhttp::verb::head ? Access::Read : Access::Write;
  const TokenVerdict verdict = verdictOn(presentedToken(request, QueryToken::Ignored), [&](std::string_view token) {
    return check_.checkRequest(targetOf(request), access, token, clock_());
  });
  if (verdict.allowed()) return std::nullopt;
  return refuse(verdict, request, client);
}

ControlAdmission HttpGate::admitControl(const http::Request& request, const boost::asio::ip::address& client) {
  TokenVerdict verdict = verdictOn(presentedToken(request, QueryToken::Accepted),
                                   [&](std::string_view token) { return check_.check(token, clock_()); });
  if (verdict.allowed()) {
    const auto& rights = verdict.claims->rights;
    // A token the check allowed must still carry at least one of the control rights claims, or it
    // is refused as insufficient scope.
    const bool grants = std::any_of(kControlRightsClaims.begin(), kControlRightsClaims.end(),
                                    [&](const char* api) { return rights.contains(std::string_view(api)); });
    // The claims go to the caller with the admission.
    if (grants) return {std::nullopt, std::move(*verdict.claims)};
    verdict.refusal = TokenRefusal::InsufficientScope;
    verdict.detail = "the token grants nothing on a device model (no x-nmos-control claim)";
  }
  return {refuse(verdict, request, client), {}};
}

http::Response HttpGate::refuse(const TokenVerdict& verdict, const http::Request& request,
                                const boost::asio::ip::address& client) {
  const TokenRefusal refusal = *verdict.refusal;
  const std::string_view target = targetOf(request);
  // The path alone: a query may hold the token.
  events_.record(events::Kind::AuthorizationRefused, refusalName(refusal),
                 "refused " + clientText(std::string_view(request.method_string().data(), request.method_string().size())) +
                     " " + clientText(target.substr(0, target.find('?'))) + " from " + client.to_string() + ": " +
                     refusalName(refusal) + ", " + verdict.detail + whose(verdict));
  const unsigned status = refusalStatus(refusal);
  http::Response response = http::errorResponse(status, verdict.detail, request.version());
  // The realm is the host name the token check holds.
  response.set(bhttp::field::www_authenticate, challengeOf(refusal, check_.hostName()));
  // A 503 also carries Retry-After of kRetryAfterSeconds.
  if (status == 503) response.set(bhttp::field::retry_after, std::to_string(kRetryAfterSeconds));
  return response;
}

}  // namespace velkor::node::auth

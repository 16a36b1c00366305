#include "PanelSignIn.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "FacilityRegistry.h"

namespace velkor::node::panel {
namespace {

// What a URL's path and query carry bare (RFC 3986's unreserved and reserved characters,
// and '%' of an escape): nothing that ends a JSON string, a policy or a header.
constexpr std::string_view kUrlCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=%";

// The URL as a browser is given it, and its origin; none when a browser cannot be.
std::optional<std::pair<std::string, std::string>> browserUrl(const http::Url& url) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(url.port.data(), url.port.data() + url.port.size(), port);
  if (error != std::errc{} || end != url.port.data() + url.port.size()) return std::nullopt;
  std::optional<std::string> origin = registryOrigin(url.host, port, url.tls);
  if (!origin || url.target.find_first_not_of(kUrlCharacters) != std::string::npos) return std::nullopt;
  return std::pair{*origin + url.target, *origin};
}

}  // namespace

std::optional<SignInServer> signInServer(const std::optional<http::Url>& authorization,
                                         const std::optional<http::Url>& token) {
  if (!authorization || !token) return std::nullopt;
  const auto authorize = browserUrl(*authorization);
  const auto trade = browserUrl(*token);
  if (!authorize || !trade) return std::nullopt;
  return SignInServer{trade->second, authorize->first, trade->first};
}

std::string signInAnswer(const SignIn& signIn) {
  nlohmann::json answer{{"required", signIn.required}};
  if (!signIn.required) return answer.dump();
  answer["client_id"] = signIn.clientId.empty() ? nlohmann::json() : nlohmann::json(signIn.clientId);
  answer["authorization_endpoint"] =
      signIn.server ? nlohmann::json(signIn.server->authorizationEndpoint) : nlohmann::json();
  answer["token_endpoint"] = signIn.server ? nlohmann::json(signIn.server->tokenEndpoint) : nlohmann::json();
  return answer.dump();
}

}  // namespace velkor::node::panel

#pragma once
// How the panel's page signs in when the node requires tokens: with the authorization
// server the node itself trusts (the one whose metadata it last read, configured or found
// as the facility vouches for it), as the public client the facility registered for the
// panel. The page is told the server's authorization and token endpoints and the client
// id; its policy gains the token endpoint's origin, the one place it posts to. All of it
// comes from the node's configuration and what it fetched, never from a client.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Url.h"

namespace velkor::node::panel {

// What the page reads before anything else: whether and how it signs in.
inline constexpr std::string_view kSignInFile = "authorization.json";

struct SignInServer {
  std::string origin;                 // of the token endpoint, as the page's policy names it
  std::string authorizationEndpoint;  // where the browser is sent to sign in
  std::string tokenEndpoint;          // where the page trades a code or a refresh token
};

// The server as the page may be given it; none when it names no authorization or token
// endpoint, or one no URL of a browser's carries bare (a host that is neither an address
// nor a DNS name, a path with spaces, quotes or controls).
std::optional<SignInServer> signInServer(const std::optional<http::Url>& authorization,
                                         const std::optional<http::Url>& token);

struct SignIn {
  bool required = false;               // the node requires tokens
  std::optional<SignInServer> server;  // none while the node has read no server's metadata
  std::string clientId;                // the panel's, as the facility registered it; empty: none
};

// The sign-in in force, asked at each answer.
using SignInInUse = std::function<SignIn()>;

// What /panel/authorization.json answers: {"required": false}, or {"required": true,
// "client_id": ..., "authorization_endpoint": ..., "token_endpoint": ...}, each null while
// unknown.
std::string signInAnswer(const SignIn& signIn);

}  // namespace velkor::node::panel

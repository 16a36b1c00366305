#pragma once
// The browser panel as the node serves it: its files at /panel/, each with the headers
// that keep a page safe to serve (a Content-Security-Policy that allows nothing but the
// node itself and the registry it uses, no sniffing, no framing), which registry that is
// for the facility view, how the page signs in when the node requires tokens, and a
// browser that asks for / led there, while every other client of / keeps the Node API's
// answer. The files hold no data, so they are served without a token, and so are the
// settings files' conversions (SettingsFiles.h).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "HttpMessages.h"
#include "PanelFiles.h"
#include "PanelSignIn.h"

namespace velkor::node::panel {

// Where the panel lives on the node's server.
inline constexpr std::string_view kPanelPath = "/panel/";
// Which registry the facility view reads: its origin (FacilityRegistry.h), none while
// the node uses no registry.
inline constexpr std::string_view kFacilityFile = "facility.json";
// What the panel's pages may load and connect to while the node uses no registry: the
// node itself only. 'self' takes in ws: and wss: of the same host and port, so the node
// names no host a client sent.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The policy with the registry's origin beside 'self' in connect-src, for its Query API:
// the one origin the node itself chose by registering there. Another node's converter is
// opened on that node's own panel (a navigation, which connect-src does not govern), so
// no other origin is needed. With tokens required, the token endpoint's origin of the
// server the page signs in with joins them (its authorization endpoint is a navigation).
std::string contentSecurityPolicy(const std::optional<std::string>& registryOrigin,
                                  const std::optional<std::string>& signInOrigin = std::nullopt);

// The origin of the registry in use, asked at each answer.
using RegistryInUse = std::function<std::optional<std::string>()>;

// Whether an Accept header asks for HTML: a browser navigating, not an API client.
bool acceptsHtml(std::string_view accept);

class PanelSite {
 public:
  explicit PanelSite(std::span<const PanelFile> files = panelFiles(), RegistryInUse registry = nullptr,
                     SignInInUse signIn = nullptr)
      : files_(files), registry_(std::move(registry)), signIn_(std::move(signIn)) {}

  // The answer for a request of the panel's, or of / from a browser; nothing for every
  // other request, which is the Node API's.
  std::optional<http::Response> answer(const http::Request& request) const;

 private:
  std::span<const PanelFile> files_;
  RegistryInUse registry_;
  SignInInUse signIn_;
};

}  // namespace velkor::node::panel

#pragma once
// Which registry the panel's facility view asks for every node's converters: the one the
// node itself registered with, or none. The page reads the registry's Query API itself,
// so the node names it in the page's Content-Security-Policy too; both come from the
// node's own registration, never from anything a client sent.

#include <optional>
#include <string>
#include <string_view>

namespace velkor::node::panel {

// The Query API of a registry: the registries the node uses serve it beside their
// Registration API, on the same host and port.
inline constexpr std::string_view kQueryApiPath = "/x-nmos/query/v1.3/";

// The registry's origin as a browser names it ("http://10.0.0.5:8010",
// "https://[2001:db8::5]:443"); none for a host no browser can reach by a URL (an IPv6
// address of one link) or one that is neither an address nor a DNS name, which would
// otherwise reach into the policy it is written in.
std::optional<std::string> registryOrigin(std::string_view host, unsigned port, bool tls);

// What /panel/facility.json answers: {"query": "<origin>/x-nmos/query/v1.3/"}, or
// {"query": null} while the node uses no registry.
std::string facilityAnswer(const std::optional<std::string>& origin);

}  // namespace velkor::node::panel

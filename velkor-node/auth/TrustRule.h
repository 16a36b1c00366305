#pragma once
// The one rule for every fetch of authorization (a server's metadata, its keys): the node
// fetches only from the facility's own authorization servers, and only as the facility
// vouches for them. A server is vouched for when it was configured, or found by unicast
// DNS-SD (the facility's DNS); one found by mDNS, which anyone on the link can answer,
// only when it is reached over HTTPS with a certificate the facility's CA (`tls-ca`)
// signed for its name. Nothing a token holds ever names a place to fetch from.

#include <string>

#include "Url.h"

namespace velkor::node::auth {

// How the node came to know a server.
enum class FoundBy { Configuration, UnicastDns, Multicast };

struct TrustSettings {
  bool httpsOnly = false;   // the node serves TLS: it fetches over HTTPS only
  bool canUseTls = false;   // it has a TLS client to fetch over HTTPS with
  bool facilityCa = false;  // that client trusts the facility's CA (`tls-ca`), not the system's store
};

// Empty when the node may fetch from `url` of a server found so; else why not, for the log.
std::string whyNotFetch(const http::Url& url, FoundBy found, const TrustSettings& settings);

}  // namespace velkor::node::auth

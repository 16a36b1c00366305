/*
 * Applies the fetch rule in a fixed order. TLS capability and HTTPS-only are checked for every
 * server first. Configured and unicast-DNS servers pass after that, and an mDNS one passes only
 * over HTTPS with the facility's CA.
 */
#include "TrustRule.h"

namespace velkor::node::auth {

std::string whyNotFetch(const http::Url& url, FoundBy found, const TrustSettings& settings) {
  if (url.tls && !settings.canUseTls) return "no TLS to reach it by";
  if (!url.tls && settings.httpsOnly) return "not HTTPS, and this node serves HTTPS";
  if (found != FoundBy::Multicast) return {};
  if (!url.tls)
    return "found by mDNS alone over plain HTTP, which anyone on the link can answer; configure "
           "authorization-server, advertise it by unicast DNS-SD, or serve it over HTTPS with a certificate of tls-ca";
  if (!settings.facilityCa)
    return "found by mDNS alone, and with no tls-ca any certificate of the system's store would do; set tls-ca to "
           "the facility's CA, configure authorization-server, or advertise it by unicast DNS-SD";
  return {};
}

}  // namespace velkor::node::auth

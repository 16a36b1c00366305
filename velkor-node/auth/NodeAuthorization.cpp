/*
 * Builds the node's authorization parts from one options record and wires them together. The two
 * helpers split the options into what the server finder and the OAuth client each need. The gate's
 * key fetch is routed to the server finder, and metadata the finder reads is handed to the OAuth
 * client; start and stop drive only the server finder.
 */
#include "NodeAuthorization.h"

namespace velkor::node::auth {

namespace {

ClientCredentialsOptions clientOptions(const NodeAuthorizationOptions& options) {
  ClientCredentialsOptions made;
  made.stateDir = options.stateDir;
  made.clientName = options.clientName;
  made.tls = options.tls;
  return made;
}

AuthorizationServersOptions serverOptions(const NodeAuthorizationOptions& options) {
  AuthorizationServersOptions made;
  made.configuredIssuer = options.configuredIssuer;
  made.trust = options.trust;
  made.tls = options.tls;
  return made;
}

}  // namespace

// Members are built in their order of declaration in the header, keys_ first. That order is why
// servers_ and check_ may take keys_ here, and gate_ may take check_.
NodeAuthorization::NodeAuthorization(boost::asio::io_context& network, events::NodeEvents& events, Browse browse,
                                     NodeAuthorizationOptions options, Note note, UnixClock clock)
    : servers_(network, keys_, std::move(browse), serverOptions(options), note, clock),
      check_(keys_, options.audience),
      gate_(check_, [this](const std::string& issuer) { servers_.fetchKeysOf(issuer); }, clock, events),
      client_(network, clientOptions(options), note) {
  // Each metadata read the finder reports becomes the server the OAuth client uses from then on.
  servers_.onMetadata([this](const ServerMetadata& server) { client_.useServer(server); });
}

void NodeAuthorization::start() { servers_.start(); }

void NodeAuthorization::stop() { servers_.stop(); }

}  // namespace velkor::node::auth

#pragma once
// Authorization as the node runs it, in one place: the keys of the facility's issuers, the
// servers they come from, the check of a token, the door of the HTTP server, and the
// node's own OAuth client for registering with a registry. Made only when authorization
// is on; lives on the network thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AuthorizationServers.h"
#include "ClientCredentials.h"
#include "HttpGate.h"
#include "KeyStore.h"
#include "NodeEvents.h"
#include "TokenCheck.h"

namespace velkor::node::auth {

struct NodeAuthorizationOptions {
  std::string configuredIssuer;  // empty: the servers DNS-SD finds
  TrustSettings trust;
  std::shared_ptr<boost::asio::ssl::context> tls;  // the client's, for HTTPS servers
  std::string audience;                            // the name tokens must be meant for
  std::filesystem::path stateDir;                  // where the OAuth client is kept
  std::string clientName;                          // the OAuth client's, unique to this node
};

class NodeAuthorization {
 public:
  using Note = std::function<void(const std::string&)>;

  NodeAuthorization(boost::asio::io_context& network, events::NodeEvents& events, Browse browse,
                    NodeAuthorizationOptions options, Note note, UnixClock clock = unixSecondsNow);
  NodeAuthorization(const NodeAuthorization&) = delete;
  NodeAuthorization& operator=(const NodeAuthorization&) = delete;

  void start();
  void stop();

  HttpGate& gate() { return gate_; }
  // Tokens for the node's own requests to a registry.
  TokenSource& tokens() { return client_; }
  // Told on the network thread of the metadata of the server the node prefers, each time
  // it is read: the server the browser panel signs in with.
  void onMetadata(std::function<void(const ServerMetadata&)> listener) { servers_.onMetadata(std::move(listener)); }

 private:
  KeyStore keys_;
  AuthorizationServers servers_;
  TokenCheck check_;
  HttpGate gate_;
  ClientCredentials client_;
};

}  // namespace velkor::node::auth

#pragma once
// The facility's authorization servers as the node uses them: the one configured, or every
// `_nmos-auth._tcp` instance DNS-SD finds (looked for again every few seconds while there
// is none) that the trust rule lets the node fetch from. Each server's metadata is read and
// held to the identifier it was fetched for; its keys go into the key store under the
// issuer it declared, fetched again about hourly with jitter so that nodes do not ask all
// at once, and kept when the server cannot be reached. The issuers so recorded are the
// only ones the node trusts, and the only ones it asks again, at the place it found them,
// for a key a token names that the node lacks. Every request runs on the network thread;
// only the DNS-SD browse runs on a thread of its own.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BackgroundBrowse.h"
#include "HttpClient.h"
#include "KeyStore.h"
#include "Lifetime.h"
#include "ServerMetadata.h"
#include "ServiceChoice.h"
#include "TrustRule.h"
#include "UnixClock.h"

namespace velkor::node::auth {

struct AuthorizationServersOptions {
  // Set: this server (its issuer identifier, "https://auth.example.com"), found by nobody's
  // advertisement. Empty: DNS-SD.
  std::string configuredIssuer;
  TrustSettings trust;
  std::shared_ptr<boost::asio::ssl::context> tls;  // what an HTTPS server's certificate is checked against
  std::chrono::milliseconds requestLimit{4000};
  // A server asked for a key while a client waits: short, so that the client told to come
  // back finds the key there.
  std::chrono::milliseconds askLimit{1000};
  std::chrono::milliseconds rebrowse{2000};
  std::chrono::seconds refresh{3600};
  std::chrono::seconds refreshJitter{60};
  // After every server failed: a random wait up to this, doubling to the longest.
  std::chrono::milliseconds backoff{2000};
  std::chrono::milliseconds longestBackoff{60000};
};

class AuthorizationServers {
 public:
  using Note = std::function<void(const std::string&)>;
  // However many DNS-SD advertises, the node uses this many, by priority.
  static constexpr std::size_t kMostServers = 8;

  AuthorizationServers(boost::asio::io_context& network, KeyStore& keys, Browse browse,
                       AuthorizationServersOptions options, Note note, UnixClock clock);
  AuthorizationServers(const AuthorizationServers&) = delete;
  AuthorizationServers& operator=(const AuthorizationServers&) = delete;

  void start();
  // Stops at once; a browse under way ends on its own thread, joined when this goes.
  void stop();

  // Told on the network thread, after each round of fetches, the metadata of the most
  // preferred server that answered, for the node's OAuth client.
  void onMetadata(std::function<void(const ServerMetadata&)> listener) { metadataListeners_.push_back(std::move(listener)); }

  // A token of this trusted issuer names a key the node lacks: its server is asked again,
  // where it was found, unless it is being asked already.
  void fetchKeysOf(const std::string& issuer);

 private:
  // A server the facility vouches for: what its issuer must be, and where its metadata is.
  struct Server {
    http::Url identifier;
    http::Url metadata;
    FoundBy found;
  };
  using Fetched = std::function<void(std::optional<ServerMetadata> metadata, std::string why)>;

  void browse();
  void browsed(const std::vector<ServiceAdvert>& adverts);
  void fetchAll();
  void roundOver(const std::vector<std::optional<ServerMetadata>>& answers);
  void retryLater(const std::string& why);
  // One server: its metadata, then its keys, each only where the trust rule allows.
  void fetchServer(const Server& server, std::chrono::milliseconds limit, Fetched done);
  void fetchKeys(const Server& server, ServerMetadata metadata, std::chrono::milliseconds limit, Fetched done);
  http::ClientRequest get(const http::Url& url, std::chrono::milliseconds limit) const;
  // Says a line once until the servers answer again, so that a server failing at every
  // retry is not told of at every retry.
  void say(const std::string& line);

  boost::asio::io_context& network_;
  KeyStore& keys_;
  AuthorizationServersOptions options_;
  Note note_;
  UnixClock clock_;
  std::mt19937 random_;
  bool running_ = false;
  std::vector<Server> servers_;                     // in the order of preference
  std::map<std::string, Server, std::less<>> issuers_;  // by the issuerId each declared
  std::set<std::string, std::less<>> asking_;        // issuers being asked on a token's behalf
  unsigned round_ = 0;  // answers of an earlier round (servers found again, stopped) are dropped
  std::chrono::milliseconds nextBackoff_;
  std::set<std::string, std::less<>> said_;
  bool toldUntrusted_ = false;
  std::vector<std::function<void(const ServerMetadata&)>> metadataListeners_;
  boost::asio::steady_timer timer_;
  BackgroundBrowse browser_;
  Lifetime lifetime_;
};

}  // namespace velkor::node::auth

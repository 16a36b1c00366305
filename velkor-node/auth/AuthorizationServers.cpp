/*
 * Finds the authorization servers, either the one configured or those a DNS-SD browse reports, and
 * fetches each one's metadata and then its keys into the key store. start leads either to browse,
 * whose results arrive in browsed, or straight to fetchAll. fetchAll asks every server at once,
 * and roundOver gathers the answers, records each declared issuer, tells the metadata listeners
 * and schedules the next refresh; retryLater schedules a backed-off retry when nothing answered.
 * round_ rises whenever the server list changes or the object stops, so callbacks of an older
 * round drop themselves, and fetchKeysOf asks one recorded issuer again outside the rounds.
 */
#include "AuthorizationServers.h"

#include "AfterDelay.h"
#include "ClientText.h"
#include "IssuerId.h"

namespace velkor::node::auth {
namespace {

namespace bhttp = boost::beast::http;
using events::clientText;

// The API version passed to chooseServices as the one wanted.
constexpr const char* kAuthApiVersion = "v1.0";
// The api_proto values accepted; plain HTTP is added in browsed only when the trust settings do
// not demand HTTPS.
constexpr const char* kProtoHttps = "https";
constexpr const char* kProtoHttp = "http";
// Lines said once stay said until the servers answer again; past this many the node says
// them again rather than keep more.
constexpr std::size_t kMostLinesHeld = 64;

}  // namespace

// random_ is seeded once from the device, and it drives both the refresh jitter and the backoff
// spread; nextBackoff_ starts at the configured first backoff, and the browser hands each finished
// browse to browsed.
AuthorizationServers::AuthorizationServers(boost::asio::io_context& network, KeyStore& keys, Browse browse,
                                           AuthorizationServersOptions options, Note note, UnixClock clock)
    : network_(network),
      keys_(keys),
      options_(std::move(options)),
      note_(std::move(note)),
      clock_(std::move(clock)),
      random_(std::random_device{}()),
      nextBackoff_(options_.backoff),
      timer_(network),
      browser_(network, std::move(browse), [this](const std::vector<ServiceAdvert>& adverts) { browsed(adverts); }) {}

void AuthorizationServers::start() {
  running_ = true;
  // An empty issuer means discovery: nothing is fetched until a browse reports servers.
  if (options_.configuredIssuer.empty()) return browse();
  const std::optional<http::Url> identifier = http::parseUrl(issuerId(options_.configuredIssuer));
  const std::optional<http::Url> metadata = metadataUrlOf(options_.configuredIssuer);
  // A configured issuer that does not parse into both URLs adds no server, so fetchAll below finds
  // the list empty and goes to retryLater, which keeps trying with backoff.
  if (identifier && metadata) servers_.push_back({*identifier, *metadata, FoundBy::Configuration});
  fetchAll();
}

void AuthorizationServers::stop() {
  // A browse under way is left to end on its own (the resolver's time-outs): waiting for
  // it here would eat a stopping node's time to leave its registry.
  running_ = false;
  // Bumping the round makes any fetch answer still in flight drop itself; answers arriving later
  // also find running_ false.
  ++round_;
  // Cancels a pending rebrowse, refresh or retry.
  timer_.cancel();
}

void AuthorizationServers::browse() {
  // Does nothing once stopped, so a timer firing late starts no browse.
  if (running_) browser_.start();
}

void AuthorizationServers::browsed(const std::vector<ServiceAdvert>& adverts) {
  if (!running_) return;
  ++round_;  // the servers change: what the last ones answer from now on is dropped
  ServiceWanted wanted{kAuthApiVersion, {kProtoHttps}, std::nullopt};
  if (!options_.trust.httpsOnly) wanted.protocols.push_back(kProtoHttp);
  // The list is rebuilt from this browse alone; issuers_ keeps the servers recorded in earlier
  // rounds.
  servers_.clear();
  for (const ServiceCandidate& found : chooseServices(adverts, wanted, random_)) {
    const bool tls = found.txt.at(kTxtApiProto) == kProtoHttps;
    const auto selector = found.txt.find(kTxtApiSelector);
    // A non-empty api_selector becomes a path under both URLs: with selector "x" the identifier
    // target is "/x" and the metadata target is the metadata path followed by "/x"; without one
    // the identifier is "/" and the metadata target is the metadata path alone.
    const std::string path = selector != found.txt.end() && !selector->second.empty() ? "/" + selector->second : "";
    Server server{{tls, found.host, std::to_string(found.port), path.empty() ? "/" : path},
                  {tls, found.host, std::to_string(found.port), std::string(kMetadataPath) + path},
                  found.multicast ? FoundBy::Multicast : FoundBy::UnicastDns};
    // A server the trust rule forbids is skipped, and only the first such refusal in the object's
    // life is noted, since toldUntrusted_ is never reset.
    if (const std::string why = whyNotFetch(server.metadata, server.found, options_.trust); !why.empty()) {
      if (!toldUntrusted_) note_("authorization server " + clientText(server.identifier.text()) + " not trusted: " + why);
      toldUntrusted_ = true;
      continue;
    }
    // Candidates keep chooseServices' order; trusted ones past kMostServers are dropped.
    if (servers_.size() < kMostServers) servers_.push_back(std::move(server));
  }
  if (servers_.empty()) {
    say("no authorization server found; looking again");
    // With no trusted server, the browse is redone after the fixed rebrowse delay, not backed off.
    return afterDelay(timer_, options_.rebrowse, [this] { browse(); });
  }
  fetchAll();
}

void AuthorizationServers::fetchAll() {
  if (!running_) return;
  // With none to ask, backs off instead of starting an empty round, whose count would never reach
  // zero to call roundOver.
  if (servers_.empty()) return retryLater("no authorization server to ask");
  // Each round gets a new number; a callback whose number no longer matches belongs to a replaced
  // list or a stopped object.
  const unsigned round = ++round_;
  // Shared by every callback of the round: answers keeps servers_'s order so roundOver can pair
  // answer i with servers_[i], and the callback that brings waiting to zero closes the round.
  auto answers = std::make_shared<std::vector<std::optional<ServerMetadata>>>(servers_.size());
  auto waiting = std::make_shared<std::size_t>(servers_.size());
  for (std::size_t i = 0; i < servers_.size(); ++i) {
    // A copy, since browsed may clear servers_ while this request is out.
    const Server server = servers_[i];
    fetchServer(server, options_.requestLimit,
                [this, server, round, i, answers, waiting](std::optional<ServerMetadata> metadata, std::string why) {
                  if (round != round_) return;
                  if (!metadata)
                    say("authorization server " + clientText(server.identifier.text()) + " failed (" + why + ")" +
                        (keys_.empty() ? std::string() : "; the node keeps the keys it has"));
                  (*answers)[i] = std::move(metadata);
                  // With two servers, the round ends on the second answer, whichever server sends
                  // it.
                  if (--*waiting == 0) roundOver(*answers);
                });
  }
}

void AuthorizationServers::roundOver(const std::vector<std::optional<ServerMetadata>>& answers) {
  // The first server in preference order that answered is the one listeners hear of.
  const ServerMetadata* preferred = nullptr;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (!answers[i]) continue;
    if (!preferred) preferred = &*answers[i];
    // Maps the issuer each server declared to that server, replacing an earlier entry for the same
    // issuer; only a first sighting is noted, with the store's key count.
    const auto [at, added] = issuers_.insert_or_assign(answers[i]->issuer, servers_[i]);
    if (added) note_("authorization server " + clientText(at->first) + ": " + std::to_string(keys_.size()) + " keys held");
  }
  // A round in which every server failed backs off; issuers recorded in earlier rounds stay.
  if (!preferred) return retryLater("no authorization server answered");
  // Success clears the once-said lines and resets the backoff, so a later failure is said again
  // and retried quickly.
  said_.clear();
  nextBackoff_ = options_.backoff;
  for (const auto& listener : metadataListeners_) listener(*preferred);
  // With refresh 3600 s and jitter 60 s, the next round starts between 3600 and 3660 s from now.
  std::uniform_int_distribution<long> jitter(0, options_.refreshJitter.count());
  afterDelay(timer_, options_.refresh + std::chrono::seconds(jitter(random_)), [this] {
    // Discovery is redone at each refresh so that servers that came or went are picked up; a
    // configured server is just fetched again.
    if (options_.configuredIssuer.empty())
      browse();
    else
      fetchAll();
  });
}

void AuthorizationServers::retryLater(const std::string& why) {
  say(why + "; looking again");
  // A random wait, so that nodes that lost the servers together do not come back together.
  std::uniform_int_distribution<long> spread(nextBackoff_.count() / 2, nextBackoff_.count());
  // With nextBackoff_ at 2000 ms the wait is 1000 to 2000 ms; later failures wait up to 4000, then
  // 8000 ms and so on, capped at longestBackoff.
  const std::chrono::milliseconds wait(spread(random_));
  nextBackoff_ = std::min(nextBackoff_ * 2, options_.longestBackoff);
  afterDelay(timer_, wait, [this] {
    if (options_.configuredIssuer.empty())
      browse();
    else
      fetchAll();
  });
}

void AuthorizationServers::fetchKeysOf(const std::string& issuer) {
  // issuers_ only grows, so any issuer a round has recorded is asked at the server it was recorded
  // with.
  const auto server = issuers_.find(issuer);
  // Keys of a server no longer advertised: nowhere to ask, and asked lately from now on.
  if (server == issuers_.end()) return keys_.askFailed(issuer, clock_());
  // One request per issuer at a time: a second token naming a missing key while one is under way
  // asks nothing more.
  if (!running_ || asking_.contains(issuer)) return;
  asking_.insert(issuer);
  // Uses the shorter askLimit since a client is waiting; the keys reach the store inside
  // fetchKeys, and this callback only clears the mark and reports.
  fetchServer(server->second, options_.askLimit, [this, issuer](std::optional<ServerMetadata> metadata, std::string why) {
    asking_.erase(issuer);
    if (!metadata) {
      keys_.askFailed(issuer, clock_());
      return note_("issuer " + clientText(issuer) + " gave no keys (" + why + ")");
    }
    note_("issuer " + clientText(issuer) + ": keys fetched again for a key a token named");
  });
}

http::ClientRequest AuthorizationServers::get(const http::Url& url, std::chrono::milliseconds limit) const {
  // A GET with no body; the TLS context is passed only for https URLs.
  return {url.host, url.port, bhttp::verb::get, url.target, std::nullopt, limit, url.tls ? options_.tls : nullptr};
}

void AuthorizationServers::fetchServer(const Server& server, std::chrono::milliseconds limit, Fetched done) {
  // Checked here too, since a configured server and one asked by fetchKeysOf reach this without
  // the check browsed makes.
  if (const std::string why = whyNotFetch(server.metadata, server.found, options_.trust); !why.empty())
    return done(std::nullopt, why);
  http::sendRequest(network_, get(server.metadata, limit),
                    [this, alive = lifetime_.watch(), server, limit, done = std::move(done)](http::ClientResponse answer) mutable {
                      // If this object is gone or stopped the answer is dropped and done is not
                      // called.
                      if (alive.ended() || !running_) return;
                      if (answer.status != 200) return done(std::nullopt, "metadata: " + http::failureOf(answer));
                      MetadataRead read = readMetadata(answer.body);
                      if (!read.metadata) return done(std::nullopt, "metadata: " + read.problem);
                      // The issuer named in the metadata must match the identifier the server was
                      // found for; the peer address goes to that comparison as well.
                      if (!declaresItself(server.identifier, read.metadata->issuer, answer.peerAddress))
                        return done(std::nullopt, "its metadata names another issuer, " + clientText(read.metadata->issuer));
                      // The node's own client sends its secret to these: under the same rule.
                      for (std::optional<http::Url>* endpoint : {&read.metadata->tokens, &read.metadata->registration})
                        if (*endpoint && !whyNotFetch(**endpoint, server.found, options_.trust).empty()) endpoint->reset();
                      // The metadata, with forbidden endpoints removed rather than failing the
                      // server, goes on to the keys fetch under the same time limit.
                      fetchKeys(server, std::move(*read.metadata), limit, std::move(done));
                    });
}

void AuthorizationServers::fetchKeys(const Server& server, ServerMetadata metadata, std::chrono::milliseconds limit,
                                     Fetched done) {
  // The keys location comes from the metadata, so it is held to the same trust rule and found-by
  // as the server itself.
  if (const std::string why = whyNotFetch(metadata.keys, server.found, options_.trust); !why.empty())
    return done(std::nullopt, "its keys at " + clientText(metadata.keys.text()) + ": " + why);
  // Copied before metadata is moved into the callback, since the order in which the call's
  // arguments are built is not fixed.
  const http::Url keysUrl = metadata.keys;
  http::sendRequest(network_, get(keysUrl, limit),
                    [this, alive = lifetime_.watch(), metadata = std::move(metadata), done = std::move(done)](
                        http::ClientResponse answer) mutable {
                      if (alive.ended() || !running_) return;
                      if (answer.status != 200) return done(std::nullopt, "keys: " + http::failureOf(answer));
                      KeySetRead set = readKeySet(answer.body);
                      // An empty problem with no keys means the set was read but held no RS512 key
                      // of at least 2048 bits.
                      if (set.keys.empty())
                        return done(std::nullopt, set.problem.empty() ? "no RS512 key of 2048 bits or more" : set.problem);
                      // Keys are stored under the issuer the metadata declared, with the clock's
                      // time.
                      keys_.take(metadata.issuer, std::move(set.keys), clock_());
                      done(std::move(metadata), {});
                    });
}

void AuthorizationServers::say(const std::string& line) {
  if (said_.contains(line)) return;
  // At 64 held lines the set is emptied, so each of them may be said once more.
  if (said_.size() >= kMostLinesHeld) said_.clear();
  said_.insert(line);
  note_(line);
}

}  // namespace velkor::node::auth

/*
 * Keeps the node and its devices registered, one request at a time on the network thread. A browse
 * fills `candidates_`, and `contact` either heartbeats the current candidate or posts the node and
 * then each device in turn. After that, a heartbeat timer runs, and `flush` sends device changes
 * that `store_` reports, queued in `changes_`. `send` sets `busy_` while a request is out, so
 * `idle` sends a due heartbeat first and then the next queued change. A failed answer moves on to
 * the next candidate; once none are left, the node waits with a growing backoff and then browses
 * again. `leave` deletes everything over its own connection within a deadline.
 */
#include "Registration.h"

#include <boost/asio/post.hpp>
#include <cstdio>

#include "ApiProto.h"

namespace velkor::node {
namespace {

namespace bhttp = boost::beast::http;

constexpr const char* kRegistrationBase = "/x-nmos/registration/v1.3";
constexpr const char* kApiVersion = "v1.3";
constexpr unsigned kUnauthorized = 401;

// Status 0 or any 5xx counts as the registry failing and leads to failover; 4xx answers reach each
// caller's own handling.
bool failed(const http::ClientResponse& response) { return response.status == 0 || response.status >= 500; }

void note(const std::string& line) { std::fprintf(stderr, "velkor-node: %s\n", line.c_str()); }

}  // namespace

Registration::Registration(boost::asio::io_context& network, ResourceStore& store, Browse browse,
                           RegistrationOptions options, std::function<void(bool)> noRegistry)
    : network_(network),
      store_(store),
      options_(options),
      noRegistry_(std::move(noRegistry)),
      random_(std::random_device{}()),
      nextBackoff_(options.rebrowse),
      heartbeatTimer_(network),
      retryTimer_(network),
      browser_(network, std::move(browse), [this](const std::vector<ServiceAdvert>& adverts) { browsed(adverts); }),
      leaving_(network) {
  // `alive` guards against the store calling after this object is gone; changes arriving before
  // registration just queue, and `registerNode` clears them.
  store_.listen([this, alive = lifetime_.watch()](const std::string& deviceId, const nlohmann::json* resource) {
    if (alive.ended() || !running_) return;
    // A null resource means the device went away and becomes a DELETE in `flush`; otherwise the
    // JSON is copied into the queue.
    changes_.push_back({deviceId, resource ? std::optional(*resource) : std::nullopt});
    flush();
  });
}

Registration::~Registration() { stop(); }

void Registration::start() {
  running_ = true;
  browse();
}

void Registration::stop() {
  running_ = false;
  heartbeatTimer_.cancel();
  retryTimer_.cancel();
  browser_.wait();
}

void Registration::leave(std::chrono::milliseconds limit, std::function<void()> done) {
  // Must be computed before `running_` is cleared below, and it also guarantees
  // `candidates_[current_]` is valid for `unregister`.
  const bool known = running_ && knownToRegistry_ && current_ < candidates_.size();
  // What is on its way is dropped when it answers; nothing new starts.
  running_ = false;
  heartbeatTimer_.cancel();
  retryTimer_.cancel();
  if (!known) {
    stop();
    return done();
  }
  // Children before their parent, so the registry never holds devices of no node.
  std::vector<std::string> paths;
  // With two devices this yields three deletes: both device paths, then the node's path last.
  for (const std::string& id : store_.deviceIds()) paths.push_back("/resource/devices/" + id);
  paths.push_back("/resource/nodes/" + store_.self()["id"].get<std::string>());
  // The deadline is absolute, so each later delete gets only what remains of `limit`.
  unregister(std::move(paths), 0, std::chrono::steady_clock::now() + limit, std::move(done));
}

void Registration::unregister(std::vector<std::string> paths, std::size_t next,
                              std::chrono::steady_clock::time_point deadline, std::function<void()> done) {
  const ServiceCandidate& registry = candidates_[current_];
  const std::string name = registry.host + ":" + std::to_string(registry.port);
  // Example: with a limit of 1000 ms and a first delete that took 600 ms, the next request is
  // given 400 ms.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Every branch ends with `stop` and a single call to `done`, whether all paths were deleted or
  // time ran out.
  if (next == paths.size() || left.count() <= 0) {
    note(next == paths.size() ? "left " + name : "gave up leaving " + name + ": out of time");
    stop();
    return done();
  }
  // Made before `paths` moves into the reply. One connection for them all: a name looked
  // up and a connection made once, not per delete, within a budget a loaded machine's
  // resolver would otherwise eat.
  http::ClientRequest request = requestTo(registry, bhttp::verb::delete_, paths[next], std::nullopt, left);
  leaving_.send(std::move(request),
                    [this, alive = lifetime_.watch(), paths = std::move(paths), next, deadline,
                     done = std::move(done), name](const http::ClientResponse& response) mutable {
                      if (alive.ended()) return;
                      // Only status 0 or 5xx abandons the rest; a 404 for an already-gone device
                      // moves on to the next path.
                      if (failed(response)) {
                        // The registry forgets the node when the heartbeats stop.
                        note("could not leave " + name + " (" + http::failureOf(response) + ")");
                        stop();
                        return done();
                      }
                      unregister(std::move(paths), next + 1, deadline, std::move(done));
                    });
}

std::string Registration::registry() const {
  const std::optional<ServiceCandidate> inUse = registryInUse();
  return inUse ? inUse->host + ":" + std::to_string(inUse->port) : std::string();
}

std::optional<ServiceCandidate> Registration::registryInUse() const {
  // Empty while re-registering after a 404 or during failover, even though `candidates_` still
  // holds entries.
  if (!registered_ || current_ >= candidates_.size()) return std::nullopt;
  return candidates_[current_];
}

void Registration::browse() {
  if (running_) browser_.start();
}

void Registration::browsed(const std::vector<ServiceAdvert>& adverts) {
  if (!running_) return;
  // Replaces the candidate list wholesale, so the reset of `current_` below starts failover again
  // from the first entry.
  candidates_ = chooseServices(adverts, {kApiVersion, {apiProto(options_.tls != nullptr)}, options_.tokens != nullptr},
                               random_);
  current_ = 0;
  // Logs only when emptiness changes; since `lastBrowseEmpty_` starts false, a first empty browse
  // is still reported.
  if (candidates_.empty() != lastBrowseEmpty_)
    note(candidates_.empty() ? "no registry found; looking again"
                             : std::to_string(candidates_.size()) + " registries found (" +
                                   std::to_string(adverts.size()) + " advertised)");
  lastBrowseEmpty_ = candidates_.empty();
  if (noRegistry_) noRegistry_(candidates_.empty());
  if (candidates_.empty()) {
    // No registry found waits the fixed `rebrowse` interval, not the growing backoff used after
    // failures.
    retryTimer_.expires_after(options_.rebrowse);
    retryTimer_.async_wait([this](const boost::system::error_code& error) {
      if (!error) browse();
    });
    return;
  }
  contact();
}

void Registration::contact() {
  // Past the last candidate, every registry has failed.
  if (current_ >= candidates_.size()) return backoff();
  // Checked on every contact, so a token that disappears later holds registration back again.
  if (options_.tokens && options_.tokens->authorization().empty()) {
    // Registries that ask for authorization refuse a node without a token: wait for one.
    if (!waitingForToken_) note("waiting for a token of the authorization server before registering");
    waitingForToken_ = true;
    retryTimer_.expires_after(options_.tokenWait);
    retryTimer_.async_wait([this](const boost::system::error_code& error) {
      if (!error && running_) contact();
    });
    return;
  }
  waitingForToken_ = false;
  // A registry of the same cluster may hold the node already: a heartbeat tells.
  if (knownToRegistry_)
    heartbeat();
  else
    registerNode(false);
}

// Only called from answers about the current candidate, so `current_` still indexes a valid entry
// here.
void Registration::failover(const std::string& why) {
  const ServiceCandidate& left = candidates_[current_];
  note("registry " + left.host + ":" + std::to_string(left.port) + " failed (" + why + "); trying the next");
  registered_ = false;
  heartbeatTimer_.cancel();
  heartbeatDue_ = false;
  ++current_;
  contact();
}

void Registration::backoff() {
  // Every registry failed: look for registries again, waiting longer each time.
  registered_ = false;
  heartbeatTimer_.cancel();
  heartbeatDue_ = false;
  retryTimer_.expires_after(nextBackoff_);
  // With the defaults, successive waits are 2000, 4000, 8000, 8000 ms; `registerDevices` resets
  // the value once a registration completes.
  nextBackoff_ = std::min(nextBackoff_ * 2, options_.longestBackoff);
  retryTimer_.async_wait([this](const boost::system::error_code& error) {
    if (!error) browse();
  });
}

void Registration::registerNode(bool afterDelete) {
  const nlohmann::json body = {{"type", "node"}, {"data", store_.self()}};
  send(bhttp::verb::post, "/resource", body.dump(), [this, afterDelete](const http::ClientResponse& response) {
    if (failed(response)) return failover(http::failureOf(response));
    const std::string nodeId = store_.self()["id"];
    // On a first attempt, 200 means the node already existed and 201 means it was created; after
    // the delete, `afterDelete` lets a second 200 pass as success.
    if (response.status == 200 && !afterDelete) {
      // The registry still holds a node of this id from before the restart, with
      // resources that may be stale: clear it and register afresh.
      return send(bhttp::verb::delete_, "/resource/nodes/" + nodeId, std::nullopt,
                  [this](const http::ClientResponse& deleted) {
                    if (failed(deleted)) return failover(http::failureOf(deleted));
                    registerNode(true);
                  });
    }
    // Any other non-failure status, such as 400 or 409, still gives up this registry.
    if (response.status != 200 && response.status != 201) return failover("node refused: " + http::failureOf(response));
    knownToRegistry_ = true;
    // The heartbeat starts before the devices are posted; if it falls due meanwhile, `busy_`
    // defers it until `idle` runs after the last device.
    scheduleHeartbeat();
    // Queued changes are dropped because `registerDevices` posts every device from the store's
    // current state.
    changes_.clear();
    registerDevices(store_.deviceIds(), 0);
  });
}

void Registration::registerDevices(std::vector<std::string> ids, std::size_t next) {
  while (next < ids.size() && store_.device(ids[next]) == nullptr) ++next;
  // Devices removed from the store since `ids` was taken are skipped above; reaching the end means
  // registration is complete.
  if (next == ids.size()) {
    registered_ = true;
    nextBackoff_ = options_.rebrowse;
    const ServiceCandidate& registry = candidates_[current_];
    note("registered with " + registry.host + ":" + std::to_string(registry.port));
    return idle();
  }
  const nlohmann::json body = {{"type", "device"}, {"data", *store_.device(ids[next])}};
  send(bhttp::verb::post, "/resource", body.dump(), [this, ids = std::move(ids), next](const http::ClientResponse& r) {
    if (failed(r)) return failover(http::failureOf(r));
    // A refused device is logged and skipped rather than failing the registry; other 4xx answers
    // are skipped silently.
    if (r.status == 404 || r.status == 400) note("device " + ids[next] + " refused: " + http::failureOf(r));
    registerDevices(ids, next + 1);
  });
}

void Registration::scheduleHeartbeat() {
  // `heartbeat` reschedules before sending, so the interval is measured from each send, not from
  // the answer.
  heartbeatTimer_.expires_after(options_.heartbeat);
  heartbeatTimer_.async_wait([this](const boost::system::error_code& error) {
    if (error || !running_) return;
    // Only one request may be out at a time; `idle` sends the deferred heartbeat after the current
    // answer.
    if (busy_)
      heartbeatDue_ = true;
    else
      heartbeat();
  });
}

void Registration::heartbeat() {
  heartbeatDue_ = false;
  if (current_ >= candidates_.size()) return;
  const std::string nodeId = store_.self()["id"];
  scheduleHeartbeat();
  send(bhttp::verb::post, "/health/nodes/" + nodeId, std::nullopt, [this](const http::ClientResponse& response) {
    if (failed(response)) return failover(http::failureOf(response));
    // 404 is checked after `failed`, so only a genuine answer that the node is unknown triggers
    // full re-registration.
    if (response.status == 404) {
      // Forgotten (missed heartbeats, or a restarted registry): everything again.
      heartbeatTimer_.cancel();
      registered_ = false;
      knownToRegistry_ = false;
      return registerNode(false);
    }
    // A heartbeat accepted after failover counts as registered without posting the devices again.
    if (!registered_) {
      registered_ = true;
      const ServiceCandidate& registry = candidates_[current_];
      note("heartbeating with " + registry.host + ":" + std::to_string(registry.port));
    }
    idle();
  });
}

void Registration::idle() {
  // A due heartbeat goes ahead of queued changes, so device updates never delay it by more than
  // one request.
  if (heartbeatDue_) return heartbeat();
  flush();
}

void Registration::flush() {
  // Sends one change per call; each answer runs `idle`, which chains the next.
  if (!registered_ || busy_ || changes_.empty()) return;
  Change change = std::move(changes_.front());
  changes_.pop_front();
  auto retry = [this, change](const http::ClientResponse& response) {
    if (failed(response)) {
      // Put back at the front so order is kept if the next registry accepts the node by heartbeat;
      // a fresh registration clears the queue instead.
      changes_.push_front(change);
      return failover(http::failureOf(response));
    }
    idle();
  };
  if (change.resource) {
    const nlohmann::json body = {{"type", "device"}, {"data", *change.resource}};
    send(bhttp::verb::post, "/resource", body.dump(), retry);
  } else {
    send(bhttp::verb::delete_, "/resource/devices/" + change.deviceId, std::nullopt, retry);
  }
}

http::ClientRequest Registration::requestTo(const ServiceCandidate& registry, bhttp::verb method, const std::string& path,
                                            std::optional<std::string> body, std::chrono::milliseconds limit) const {
  // Example: "/resource" becomes "/x-nmos/registration/v1.3/resource" on the candidate's host and
  // port.
  http::ClientRequest request{registry.host, std::to_string(registry.port), method, kRegistrationBase + path,
                              std::move(body), limit, options_.tls};
  // The token is read each time a request is built, so the retry after `renew` carries the new
  // one.
  if (options_.tokens) request.authorization = options_.tokens->authorization();
  return request;
}

void Registration::send(bhttp::verb method, const std::string& path, std::optional<std::string> body, Reply reply) {
  // Every path through the answer below clears `busy_`, except when `alive` has ended.
  busy_ = true;
  auto answered = [this, alive = lifetime_.watch(), method, path, body, reply = std::move(reply)](
                      const http::ClientResponse& response) mutable {
    if (alive.ended()) return;
    if (!running_) {
      busy_ = false;
      return;
    }
    // A 401 without a token source is passed through to `reply` like any other 4xx.
    if (response.status != kUnauthorized || !options_.tokens) {
      busy_ = false;
      return reply(response);
    }
    // The registry refused the token (expired early, revoked): a new one, and the same
    // request once more with it; refused again, the registry is given up like one that
    // failed, never asked in a loop.
    options_.tokens->renew([this, alive, method, path, body, reply = std::move(reply)]() mutable {
      if (alive.ended()) return;
      // The renewal may finish after a stop or a fresh browse; the retry is then dropped rather
      // than sent to a registry that may no longer exist.
      if (!running_ || current_ >= candidates_.size()) {
        busy_ = false;
        return;
      }
      // Calls `sendRequest` directly rather than `send`, so `busy_` stays set across the renewal
      // and the retry.
      http::sendRequest(network_, requestTo(candidates_[current_], method, path, body, options_.requestLimit),
                        [this, alive, reply = std::move(reply)](const http::ClientResponse& again) {
                          if (alive.ended()) return;
                          busy_ = false;
                          if (!running_) return;
                          // The caller receives only an error in place of the second 401, so the
                          // retry is never repeated here.
                          if (again.status == kUnauthorized) {
                            http::ClientResponse refused;
                            refused.error = "the registry refuses the node's token";
                            return reply(refused);
                          }
                          reply(again);
                        });
    });
  };
  http::sendRequest(network_, requestTo(candidates_[current_], method, path, std::move(body), options_.requestLimit),
                    std::move(answered));
}

}  // namespace velkor::node

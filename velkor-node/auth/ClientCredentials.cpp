/*
 * Obtains and renews the node's OAuth access token. useServer and renew call obtain, which
 * registers the client when none is held and then requests a token by the client credentials grant
 * with Basic authorization. busy_ keeps one attempt at a time; finished ends each attempt,
 * schedules a retry after a failure and runs every renew callback waiting on it. On success the
 * token is held and obtain is scheduled again before it expires, on the same timer as retries.
 */
#include "ClientCredentials.h"

#include <nlohmann/json.hpp>

#include "AfterDelay.h"
#include "AsciiCase.h"
#include "Base64.h"
#include "ClientText.h"

namespace velkor::node::auth {
namespace {

namespace bhttp = boost::beast::http;
using events::clientText;
using nlohmann::json;

constexpr const char* kFormContentType = "application/x-www-form-urlencoded";
constexpr const char* kGrantClientCredentials = "client_credentials";
constexpr const char* kAuthMethodBasic = "client_secret_basic";
constexpr const char* kTokenTypeBearer = "bearer";
// The shortest wait before a renewal, whatever a server says of its tokens.
constexpr std::chrono::seconds kShortestRenewal{1};

// RFC 6749, appendix B: form-encoding.
std::string formEncoded(const std::string& text) {
  // Unreserved characters pass unchanged, a space becomes '+', and any other byte becomes %XX in
  // upper-case hex: "a b/c" becomes "a+b%2Fc".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

http::ClientRequest postTo(const http::Url& url, std::string body, const char* contentType,
                           const ClientCredentialsOptions& options) {
  http::ClientRequest request{url.host, url.port, bhttp::verb::post, url.target, std::move(body), options.requestLimit,
                              url.tls ? options.tls : nullptr};
  request.contentType = contentType;
  return request;
}

}  // namespace

std::string tokenRequestForm(const std::string& scope) {
  // With scope "registration" the form is "grant_type=client_credentials&scope=registration".
  return std::string("grant_type=") + kGrantClientCredentials + "&scope=" + formEncoded(scope);
}

std::string basicAuthorization(const OAuthClient& client) {
  // Id and secret are each form-encoded before being joined with ':' and base64-encoded, so a ':'
  // inside the id becomes %3A and cannot split the pair.
  return "Basic " + encodeBase64(formEncoded(client.id) + ":" + formEncoded(client.secret));
}

ClientCredentials::ClientCredentials(boost::asio::io_context& network, ClientCredentialsOptions options, Note note)
    : network_(network), options_(std::move(options)), note_(std::move(note)), client_(loadClient(options_.stateDir)),
      timer_(network) {}

ClientCredentials::~ClientCredentials() { timer_.cancel(); }

void ClientCredentials::useServer(const ServerMetadata& server) {
  // A token is asked for on the first server, on a change of issuer, or while none is held;
  // refreshed metadata of the same issuer only replaces the stored endpoints.
  const bool another = !server_ || server_->issuer != server.issuer;
  server_ = server;
  if (another || token_.empty()) obtain();
}

std::string ClientCredentials::authorization() const { return token_.empty() ? std::string() : "Bearer " + token_; }

void ClientCredentials::renew(std::function<void()> done) {
  // With no server yet, done runs at once and nothing is asked.
  if (!server_) return done();
  waiting_.push_back(std::move(done));
  // The refused token is dropped first, so authorization() is empty until a new one arrives; if an
  // attempt is already under way obtain does nothing and done runs when that attempt finishes.
  token_.clear();
  obtain();
}

void ClientCredentials::obtain() {
  if (busy_ || !server_) return;
  if (!server_->tokens) {
    say("the authorization server " + clientText(server_->issuer) + " gives no token endpoint");
    // finished(false) schedules a retry, so a server without a token endpoint is asked again every
    // retry interval while it stays in use.
    return finished(false);
  }
  busy_ = true;
  // Cancels a pending renewal or retry, since this attempt replaces it.
  timer_.cancel();
  if (client_) return requestToken();
  registerClient();
}

void ClientCredentials::registerClient() {
  if (!server_->registration) {
    say("the authorization server " + clientText(server_->issuer) + " registers no clients, and this node is none of its clients");
    return finished(false);
  }
  // Registers for the client credentials grant with the secret sent by Basic authentication, the
  // way requestToken then uses it.
  const json body = {{"client_name", options_.clientName},
                     {"grant_types", {kGrantClientCredentials}},
                     {"scope", options_.scope},
                     {"token_endpoint_auth_method", kAuthMethodBasic}};
  http::sendRequest(network_, postTo(*server_->registration, body.dump(), http::kJsonContentType, options_),
                    [this, alive = lifetime_.watch()](http::ClientResponse answer) {
                      if (alive.ended()) return;
                      // Parsed without exceptions: a body that is not JSON gives a value that
                      // fails is_object below.
                      const json registered = json::parse(answer.body, nullptr, false);
                      if ((answer.status != 200 && answer.status != 201) || !registered.is_object() ||
                          !registered.contains("client_id") || !registered["client_id"].is_string()) {
                        say("client registration refused (" + http::failureOf(answer) + ")");
                        return finished(false);
                      }
                      OAuthClient client{registered["client_id"].get<std::string>(), {}};
                      // A missing or non-string secret leaves the secret empty.
                      if (registered.contains("client_secret") && registered["client_secret"].is_string())
                        client.secret = registered["client_secret"].get<std::string>();
                      // A failed save is only said; the client is still used for this run.
                      if (const std::string problem = saveClient(options_.stateDir, client); !problem.empty())
                        say("the OAuth client will not survive a restart: " + problem);
                      say("registered as OAuth client " + clientText(client.id));
                      client_ = std::move(client);
                      requestToken();
                    });
}

void ClientCredentials::requestToken() {
  http::ClientRequest request = postTo(*server_->tokens, tokenRequestForm(options_.scope), kFormContentType, options_);
  request.authorization = basicAuthorization(*client_);
  http::sendRequest(network_, std::move(request), [this, alive = lifetime_.watch()](http::ClientResponse answer) {
    if (alive.ended()) return;
    const json granted = json::parse(answer.body, nullptr, false);
    const bool bearer = granted.is_object() && granted.contains("token_type") && granted["token_type"].is_string() &&
                        equalsIgnoringCase(granted["token_type"].get_ref<const std::string&>(), kTokenTypeBearer);
    if (answer.status != 200 || !bearer || !granted.contains("access_token") || !granted["access_token"].is_string()) {
      say("no token from " + clientText(server_->issuer) + " (" + http::failureOf(answer) + ")");
      // A server that no longer knows the client: registered again on the next try.
      if (answer.status == 400 || answer.status == 401) client_.reset();
      return finished(false);
    }
    token_ = granted["access_token"].get<std::string>();
    const std::chrono::seconds lifetime(granted.contains("expires_in") && granted["expires_in"].is_number_integer()
                                            ? granted["expires_in"].get<std::int64_t>()
                                            : options_.renewAhead.count() * 4);
    const std::chrono::seconds renewIn =
        std::max(kShortestRenewal, std::min(lifetime * 3 / 4, lifetime - options_.renewAhead));
    // finished(true) schedules nothing, so the renewal set next is what the timer holds.
    finished(true);
    afterDelay(timer_, renewIn, [this] { obtain(); });
  });
}

void ClientCredentials::finished(bool gotToken) {
  busy_ = false;
  if (!gotToken) retryLater();
  // Moved out before the callbacks run, so a callback that calls renew adds to a fresh list rather
  // than the one being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done();
}

void ClientCredentials::say(const std::string& line) {
  // Only a repeat of the very last line is held back; two lines that alternate are each said every
  // time.
  if (line == lastNote_) return;
  lastNote_ = line;
  note_(line);
}

void ClientCredentials::retryLater() {
  // The retry goes through obtain, which registers again first if a 400 or 401 dropped the client.
  afterDelay(timer_, options_.retry, [this] { obtain(); });
}

}  // namespace velkor::node::auth

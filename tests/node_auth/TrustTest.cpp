// Which authorization servers the node trusts, and what a token can make it do: the one
// rule for fetching (how a server was found, over what), an issuer held to the identifier
// it was fetched for, and, against doubles on the loopback of a network namespace of the
// test's own, the facility's server asked only as the rule allows, rogue servers never
// contacted, and floods of forged tokens that cost no fetch.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "HttpServer.h"
#include "NodeAuthorization.h"
#include "PrivateNetwork.h"
#include "RunNetwork.h"
#include "ScratchFolder.h"
#include "ServerMetadata.h"
#include "TestTokens.h"
#include "TrustRule.h"

namespace velkor::node::auth {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using nlohmann::json;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using testing::claimsFor;
using testing::TestKey;

class PrivateNetworkEnvironment : public ::testing::Environment {
 public:
  static inline bool entered = false;
  void SetUp() override { entered = node::testing::enterPrivateNetwork(); }
};
const auto* const kPrivateNetwork = ::testing::AddGlobalTestEnvironment(new PrivateNetworkEnvironment);

const json kNodeReader = {{"x-nmos-node", {{"read", {"*"}}}}};

TEST(TrustRuleTest, FetchesOnlyWhatTheFacilityVouchesFor) {
  const http::Url plain = *http::parseUrl("http://auth.example.com/.well-known/oauth-authorization-server");
  const http::Url secure = *http::parseUrl("https://auth.example.com/.well-known/oauth-authorization-server");
  const TrustSettings systemStore{false, true, false};
  const TrustSettings facilityCa{false, true, true};
  const TrustSettings servingTls{true, true, true};
  struct Case {
    const char* what;
    http::Url url;
    FoundBy found;
    TrustSettings settings;
    bool fetches;
  };
  const std::vector<Case> cases = {
      {"configured, plain HTTP", plain, FoundBy::Configuration, systemStore, true},
      {"unicast DNS-SD, plain HTTP", plain, FoundBy::UnicastDns, systemStore, true},
      {"unicast DNS-SD, HTTPS", secure, FoundBy::UnicastDns, systemStore, true},
      {"mDNS, plain HTTP", plain, FoundBy::Multicast, facilityCa, false},
      {"mDNS, HTTPS, any certificate of the system's store", secure, FoundBy::Multicast, systemStore, false},
      {"mDNS, HTTPS, a certificate of the facility's CA", secure, FoundBy::Multicast, facilityCa, true},
      {"configured, plain HTTP, the node serving HTTPS", plain, FoundBy::Configuration, servingTls, false},
      {"HTTPS with no TLS client", secure, FoundBy::Configuration, TrustSettings{false, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(whyNotFetch(c.url, c.found, c.settings).empty(), c.fetches) << c.what;
}

TEST(TrustRuleTest, AnIssuerIsTheIdentifierItWasFetchedFor) {
  const http::Url advertised = *http::parseUrl("http://auth.example.com.:8080");
  const http::Url withPath = *http::parseUrl("https://auth.example.com/x-nmos/auth/v1.0");
  struct Case {
    http::Url identifier;
    std::string declared;
    bool same;
  };
  const std::vector<Case> cases = {
      {advertised, "http://auth.example.com:8080", true},
      {advertised, "http://AUTH.example.com:8080/", true},
      {advertised, "http://10.0.0.5:8080", true},  // the address it was reached at
      {advertised, "http://10.0.0.6:8080", false},
      {advertised, "http://auth.example.com:8081", false},
      {advertised, "https://auth.example.com:8080", false},
      {advertised, "http://auth.example.com:8080/other", false},
      {advertised, "http://auth.example.com:8080?x=1", false},
      {advertised, "http://rogue.example.com:8080", false},
      {withPath, "https://auth.example.com/x-nmos/auth/v1.0/", true},
      {withPath, "https://auth.example.com:443/x-nmos/auth/v1.0", true},
      {withPath, "https://auth.example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(declaresItself(c.identifier, c.declared, "10.0.0.5"), c.same) << c.declared;
}

// A listener that counts who connects and says nothing: a rogue server the node must never
// reach, whatever it would present.
class SilentListener {
 public:
  SilentListener(asio::io_context& network, const std::string& address) : acceptor_(network, {asio::ip::make_address(address), 0}) {
    accept();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  int connections = 0;

 private:
  void accept() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket) {
      if (error) return;
      ++connections;
      accept();
    });
  }
  tcp::acceptor acceptor_;
};

class FacilityTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateNetworkEnvironment::entered) GTEST_SKIP() << "no network namespace of our own could be made";
    ASSERT_EQ(facility.listen({asio::ip::make_address("127.0.0.1"), 0}), "");
  }
  void TearDown() override { std::filesystem::remove_all(state); }

  std::string issuer() const { return "http://127.0.0.1:" + std::to_string(facility.port()); }

  http::Response answer(const http::Request& request) {
    ++requests;
    http::Response response{bhttp::status::ok, 11};
    response.set(bhttp::field::content_type, "application/json");
    if (request.target() == "/.well-known/oauth-authorization-server")
      response.body() = json{{"issuer", issuer()}, {"jwks_uri", issuer() + "/jwks"}}.dump();
    else if (request.target() == "/jwks")
      response.body() = json{{"keys", {key.jwk()}}}.dump();
    else
      response.result(bhttp::status::not_found);
    response.prepare_payload();
    return response;
  }

  std::unique_ptr<NodeAuthorization> authorization(std::string configured, Browse browse = {}) {
    NodeAuthorizationOptions options;
    options.configuredIssuer = std::move(configured);
    options.trust = {false, false, false};
    options.audience = "node-3.example.com";
    options.stateDir = state;
    options.clientName = "velkor-node test";
    if (!browse) browse = [] { return std::vector<ServiceAdvert>{}; };
    return std::make_unique<NodeAuthorization>(network, events, std::move(browse), std::move(options),
                                               [this](const std::string& line) { log.push_back(line); },
                                               [this] { return now; });
  }

  template <typename Condition>
  bool runUntil(Condition condition, std::chrono::milliseconds limit = 5s) {
    return velkor::test::runNetworkUntil(network, condition, limit);
  }
  void runFor(std::chrono::milliseconds span) {
    network.restart();
    network.run_for(span);
  }

  std::optional<unsigned> statusOf(HttpGate& gate, const std::string& token) {
    http::Request request{bhttp::verb::get, "/x-nmos/node/v1.3/self", 11};
    request.set(bhttp::field::authorization, "Bearer " + token);
    const std::optional<http::Response> refusal = gate.screen(request, asio::ip::make_address("10.20.0.7"));
    if (!refusal) return std::nullopt;
    return refusal->result_int();
  }

  std::int64_t now = unixSecondsNow();  // the node's clock, moved on by the test
  asio::io_context network;
  events::NodeEvents events{nullptr};
  std::vector<std::string> log;
  const TestKey key;
  int requests = 0;
  http::HttpServer facility{network, events, [this](const http::Request& request, const http::ClientAddress&) { return answer(request); }};
  std::filesystem::path state = test::makeScratchFolder("velkor-node-trust-");
};

TEST_F(FacilityTrustTest, TokensChooseNoServerAndFloodsCostNoFetch) {
  SilentListener otherPort(network, "127.0.0.1");
  SilentListener otherHost(network, "127.0.0.2");
  const auto node = authorization(issuer());
  node->start();
  const std::string valid = key.sign(claimsFor(issuer(), kNodeReader, now));
  ASSERT_TRUE(runUntil([&] { return !statusOf(node->gate(), valid); })) << ::testing::PrintToString(log);
  ASSERT_EQ(requests, 2);  // metadata and keys

  // Rogue issuers: on another port of the server's host, and over HTTPS on another host
  // (a certificate the node trusts would change nothing: it never gets that far).
  const TestKey rogue;
  const std::string rogueHttp = "http://127.0.0.1:" + std::to_string(otherPort.port());
  const std::string rogueHttps = "https://127.0.0.2:" + std::to_string(otherHost.port());
  for (const std::string& iss : {rogueHttp, rogueHttps}) {
    EXPECT_EQ(statusOf(node->gate(), rogue.sign(claimsFor(iss, kNodeReader, now))), 401u) << iss;
    EXPECT_EQ(statusOf(node->gate(), key.sign(claimsFor(iss, kNodeReader, now))), 401u) << iss;
  }
  runFor(500ms);
  EXPECT_EQ(otherPort.connections, 0);
  EXPECT_EQ(otherHost.connections, 0);
  EXPECT_EQ(requests, 2);

  // A minute on, 500 forged tokens naming the facility with a final '/' and no key: one
  // fetch (metadata and keys), under the name the issuer is held by.
  now += 60;
  const std::string slashed = rogue.sign(claimsFor(issuer() + "/", kNodeReader, now));
  for (int i = 0; i < 500; ++i) {
    const std::optional<unsigned> status = statusOf(node->gate(), slashed);
    EXPECT_TRUE(status == 503u || status == 401u) << i;
    if (i % 50 == 0) runFor(20ms);
  }
  runFor(500ms);
  EXPECT_EQ(requests, 4) << "the slashed flood fetched " << requests - 2 << " times";
  // 2,000 forged tokens naming long issuers on the server's host: no fetch at all. Their
  // signatures are never looked at, so they need none.
  for (int i = 0; i < 2000; ++i) {
    const std::string iss = issuer() + "/" + std::string(2000, 'a') + std::to_string(i);
    const std::string forged = testing::base64Url(R"({"alg":"RS512"})") + "." +
                               testing::base64Url(claimsFor(iss, kNodeReader, now).dump()) + "." + testing::base64Url("forged");
    EXPECT_EQ(statusOf(node->gate(), forged), 401u) << i;
  }
  runFor(500ms);
  EXPECT_EQ(requests, 4);
  EXPECT_TRUE(statusOf(node->gate(), valid) == std::nullopt);
}

TEST_F(FacilityTrustTest, AServerHeardOnlyByMulticastOverPlainHttpIsNotTrusted) {
  const auto advertised = [this](bool multicast) {
    ServiceAdvert advert{"127.0.0.1", facility.port(), {{"pri", "0"}, {"api_ver", "v1.0"}, {"api_proto", "http"}}, multicast};
    return [advert] { return std::vector<ServiceAdvert>{advert}; };
  };
  {
    const auto node = authorization({}, advertised(true));
    node->start();
    runFor(2500ms);  // browsed twice
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(statusOf(node->gate(), key.sign(claimsFor(issuer(), kNodeReader, now))), 503u);  // no key yet, ever
    const auto untrusted = std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.find("not trusted") != std::string::npos && line.find("authorization-server") != std::string::npos;
    });
    EXPECT_EQ(untrusted, 1) << ::testing::PrintToString(log);  // said once, however often it is heard
    node->stop();
  }
  // The same server in the facility's unicast DNS: trusted.
  const auto node = authorization({}, advertised(false));
  node->start();
  const std::string valid = key.sign(claimsFor(issuer(), kNodeReader, now));
  EXPECT_TRUE(runUntil([&] { return !statusOf(node->gate(), valid); }));
  node->stop();
}

}  // namespace
}  // namespace velkor::node::auth

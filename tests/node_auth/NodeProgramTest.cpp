// velkor-node with authorization, as the service runs it, against a double of the
// facility's authorization server in this test: the Node API behind tokens, the metrics
// on their own address with no token, and control connections opened with a token in
// the header or the query, each Set decided by the token's rights and on record with
// who made it. All on the loopback of a network namespace of the test's own.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "HttpClient.h"
#include "HttpServer.h"
#include "NodeProcess.h"
#include "PrivateNetwork.h"
#include "ScratchFolder.h"
#include "TestTokens.h"

namespace velkor::node {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using nlohmann::json;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using auth::testing::claimsFor;
using testing::NodeProcess;
using auth::testing::TestKey;

class PrivateNetworkEnvironment : public ::testing::Environment {
 public:
  static inline bool entered = false;
  void SetUp() override { entered = testing::enterPrivateNetwork(); }
};
const auto* const kPrivateNetwork = ::testing::AddGlobalTestEnvironment(new PrivateNetworkEnvironment);

// Ports of the test's own namespace: nothing else listens there.
constexpr unsigned short kNodePort = 18480;
constexpr unsigned short kMetricsPort = 18481;
const std::string kSelf = "/x-nmos/node/v1.3/self";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

http::ClientResponse fetch(unsigned short port, const std::string& target, const std::string& token = {}) {
  asio::io_context io;
  http::ClientRequest request{"127.0.0.1", std::to_string(port), bhttp::verb::get, target, std::nullopt, 3000ms};
  if (!token.empty()) request.authorization = "Bearer " + token;
  http::ClientResponse answer;
  http::sendRequest(io, std::move(request), [&](http::ClientResponse response) { answer = std::move(response); });
  io.run();
  return answer;
}

// The facility's authorization server as far as a resource server asks it: its metadata
// and its keys, on a thread of its own.
class AuthorizationServerDouble {
 public:
  explicit AuthorizationServerDouble(const TestKey& key) : keys_(json{{"keys", {key.jwk()}}}) {
    EXPECT_EQ(server_.listen({asio::ip::make_address("127.0.0.1"), 0}), "");
    thread_ = std::thread([this] { io_.run(); });
  }
  ~AuthorizationServerDouble() {
    work_.reset();
    asio::post(io_, [this] { server_.stop(); io_.stop(); });
    thread_.join();
  }
  std::string issuer() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  int requests() const { return requests_; }

 private:
  http::Response answer(const http::Request& request) {
    ++requests_;
    http::Response response{bhttp::status::ok, 11};
    response.set(bhttp::field::content_type, "application/json");
    if (request.target() == "/.well-known/oauth-authorization-server")
      response.body() = json{{"issuer", issuer()}, {"jwks_uri", issuer() + "/jwks"}}.dump();
    else if (request.target() == "/jwks")
      response.body() = keys_.dump();
    else
      response.result(bhttp::status::not_found);
    response.prepare_payload();
    return response;
  }

  json keys_;
  std::atomic<int> requests_{0};
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  events::NodeEvents events_{nullptr};
  http::HttpServer server_{io_, events_, [this](const http::Request& request, const http::ClientAddress&) { return answer(request); }};
  std::thread thread_;
};

struct ControlAnswer {
  unsigned refusedWith = 0;  // the HTTP status of a refused upgrade; 0 when upgraded
  json setResult;            // the Set's result when upgraded
};

// The status a declined upgrade was answered with, asked again as a plain HTTP upgrade
// request (the WebSocket client keeps the answer to itself).
unsigned declinedWith(const std::string& path, const std::string& headerToken) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), kNodePort));
  stream.expires_after(5s);
  bhttp::request<bhttp::empty_body> upgrade{bhttp::verb::get, path, 11};
  upgrade.set(bhttp::field::host, "127.0.0.1");
  upgrade.set(bhttp::field::upgrade, "websocket");
  upgrade.set(bhttp::field::connection, "Upgrade");
  upgrade.set(bhttp::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  upgrade.set(bhttp::field::sec_websocket_version, "13");
  if (!headerToken.empty()) upgrade.set(bhttp::field::authorization, "Bearer " + headerToken);
  bhttp::write(stream, upgrade);
  beast::flat_buffer buffer;
  bhttp::response<bhttp::string_body> answer;
  bhttp::read(stream, buffer, answer);
  return answer.result_int();
}

// Opens a control connection (token in the header, or in the query), then sets the
// output page's user label.
ControlAnswer setOverControl(const std::string& path, const std::string& headerToken) {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), kNodePort));
  beast::get_lowest_layer(ws).expires_after(5s);
  if (!headerToken.empty())
    ws.set_option(websocket::stream_base::decorator(
        [headerToken](websocket::request_type& request) { request.set(bhttp::field::authorization, "Bearer " + headerToken); }));
  websocket::response_type refusal;
  beast::error_code error;
  ws.handshake(refusal, "127.0.0.1:" + std::to_string(kNodePort), path, error);
  if (error) return {declinedWith(path, headerToken), nullptr};
  const json set = {{"messageType", 0},
                    {"commands",
                     {{{"handle", 3}, {"oid", 4}, {"methodId", {{"level", 1}, {"index", 2}}},
                       {"arguments", {{"id", {{"level", 1}, {"index", 6}}}, {"value", "main out"}}}}}}};
  ws.write(asio::buffer(set.dump()));
  beast::flat_buffer buffer;
  ws.read(buffer);
  return {0, json::parse(beast::buffers_to_string(buffer.data()))["responses"][0]["result"]};
}

// velkor-node --virtual behind a double of the facility's authorization server, in a
// scratch folder of its own.
class NodeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateNetworkEnvironment::entered) GTEST_SKIP() << "no network namespace for this user";
  }
  void TearDown() override {
    node.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  // Starts the node with the configuration every test shares and `moreConfig`; false
  // when it could not be started.
  bool start(const std::string& moreConfig = {}) {
    folder = test::makeScratchFolder("velkor-node-auth-");
    log = folder / "node.log";
    const std::filesystem::path config = folder / "node.conf";
    std::ofstream(config) << "registry = none\nauthorization = true\nauthorization-server = " << authority.issuer()
                          << "\nhost-name = node-3.example.com\n"
                          << moreConfig;
    node.emplace(std::vector<std::string>{"--virtual", "--config", config.string(), "--state-dir",
                                          (folder / "state").string(), "--listen",
                                          "127.0.0.1:" + std::to_string(kNodePort)},
                 log);
    return node->started();
  }

  // Answered 503 until the node holds the server's keys, then served.
  http::ClientResponse servedOnceKeysAreIn(const std::string& token) {
    http::ClientResponse self;
    for (int attempt = 0; attempt < 100 && self.status != 200; ++attempt) {
      self = fetch(kNodePort, kSelf, token);
      if (self.status != 200) std::this_thread::sleep_for(50ms);
    }
    return self;
  }

  const TestKey key;
  AuthorizationServerDouble authority{key};
  std::filesystem::path folder;
  std::filesystem::path log;
  std::optional<NodeProcess> node;
};

TEST_F(NodeProgramTest, ApiAndControlBehindTokensMetricsOnTheirOwnAddress) {
  ASSERT_TRUE(start("metrics-listen = 127.0.0.1:" + std::to_string(kMetricsPort) + "\n"));
  const std::string reader = key.sign(claimsFor(authority.issuer(), {{"x-nmos-node", {{"read", {"*"}}}}}));
  const http::ClientResponse self = servedOnceKeysAreIn(reader);
  ASSERT_EQ(self.status, 200u) << self.error << "\n" << readWhole(log);
  EXPECT_EQ(json::parse(self.body)["api"]["endpoints"][0]["authorization"], true);
  EXPECT_EQ(fetch(kNodePort, kSelf).status, 401u);
  EXPECT_EQ(fetch(kNodePort, "/metrics", reader).status, 404u);  // not here with authorization

  const http::ClientResponse metrics = fetch(kMetricsPort, "/metrics");
  ASSERT_EQ(metrics.status, 200u);
  EXPECT_NE(metrics.body.find("velkor_node_authorization_refusals_total{reason=\"no_token\"} 1"), std::string::npos);
  std::smatch tq4410;
  ASSERT_TRUE(std::regex_search(metrics.body, tq4410, std::regex(R"re(velkor_converter_up\{device_id="([^"]+)",model="TQ4410")re")));
  const std::string control = "/x-nmos/ncp/v1.0/connect/" + tq4410[1].str();

  const std::string changer =
      key.sign(claimsFor(authority.issuer(), {{"x-nmos-control", {{"read", {"root.*"}}, {"write", {"root.output"}}}}}));
  const std::string looker = key.sign(claimsFor(authority.issuer(), {{"x-nmos-ncp", {{"read", {"root.*"}}}}}));
  // Valid until 2286: its expiry plus the clocks' skew in nanoseconds is past 64 bits.
  json forCenturies = claimsFor(authority.issuer(), {{"x-nmos-control", {{"read", {"root.*"}}, {"write", {"root.output"}}}}});
  forCenturies["exp"] = 1e10;
  const std::string lasting = key.sign(forCenturies);
  struct Case {
    const char* what;
    std::string path;
    std::string headerToken;
    unsigned refusedWith;
    int setStatus;
  };
  const std::vector<Case> cases = {
      {"a writer's token in the header", control, changer, 0, 200},
      {"a writer's token in the query", control + "?access_token=" + changer, "", 0, 200},
      {"a writer's token valid for centuries", control, lasting, 0, 200},
      {"a reader's token in the query", control + "?access_token=" + looker, "", 0, 401},
      {"no token", control, "", 401, 0},
      {"a Node API token", control, reader, 403, 0},
  };
  for (const Case& c : cases) {
    const ControlAnswer answer = setOverControl(c.path, c.headerToken);
    EXPECT_EQ(answer.refusedWith, c.refusedWith) << c.what;
    if (c.refusedWith == 0) {
      EXPECT_EQ(answer.setResult["status"], c.setStatus) << c.what << ": " << answer.setResult;
    }
  }
  const std::string logged = readWhole(log);
  EXPECT_EQ(logged.find(changer.substr(0, 40)), std::string::npos) << "a token in the log";
  // The Set taken is on record (on standard error: no journal here) with who made it.
  const std::string change =
      "(device " + tq4410[1].str() +
      "): root.output userLabel = \"main out\" (Set) by 127.0.0.1, subject operator@example.com, "
      "client controller-1, at ";
  const std::size_t recorded = logged.find(change);
  ASSERT_NE(recorded, std::string::npos) << logged;
  EXPECT_EQ(logged.rfind("velkor-node: change to TQ4410 ", recorded), logged.rfind('\n', recorded) + 1) << logged;
}

// The node's resident size, in KiB, from /proc.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

std::size_t linesOf(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Floods of forged tokens as an attacker without any key sends them: the facility's
// issuer with a final '/' and no key named, and a new long issuer on the server's host in
// every token. Neither makes the node fetch more than once, grow, or write more than a
// line a reason. The figures go to the test's output.
TEST_F(NodeProgramTest, FloodsOfForgedTokensCostNoFetchesMemoryOrLogLines) {
  ASSERT_TRUE(start());
  const std::string reader = key.sign(claimsFor(authority.issuer(), {{"x-nmos-node", {{"read", {"*"}}}}}));
  ASSERT_EQ(servedOnceKeysAreIn(reader).status, 200u) << readWhole(log);

  const long residentBefore = residentKiB(node->pid());
  const int fetchesBefore = authority.requests();
  const std::size_t linesBefore = linesOf(readWhole(log));
  const TestKey rogue;
  const std::string slashed = rogue.sign(claimsFor(authority.issuer() + "/", {{"x-nmos-node", {{"read", {"*"}}}}}));
  for (int i = 0; i < 500; ++i) {
    const unsigned status = fetch(kNodePort, kSelf, slashed).status;
    ASSERT_TRUE(status == 401 || status == 503) << i << ": " << status;
  }
  const int slashFetches = authority.requests() - fetchesBefore;
  for (int i = 0; i < 2000; ++i) {
    const std::string issuer = authority.issuer() + "/" + std::string(2000, 'x') + std::to_string(i);
    const std::string forged = auth::testing::base64Url(R"({"alg":"RS512"})") + "." +
                               auth::testing::base64Url(claimsFor(issuer, json::object()).dump()) + "." +
                               auth::testing::base64Url("forged");
    ASSERT_EQ(fetch(kNodePort, kSelf, forged).status, 401u) << i;
  }
  std::this_thread::sleep_for(200ms);
  const long residentAfter = residentKiB(node->pid());
  const int fetches = authority.requests() - fetchesBefore;
  const std::size_t lines = linesOf(readWhole(log)) - linesBefore;
  std::cout << "flood figures: fetches " << slashFetches << " (trailing '/'), " << fetches - slashFetches
            << " (2,000 issuers); resident " << residentBefore << " KiB before, " << residentAfter << " KiB after; "
            << lines << " log lines\n";
  EXPECT_LE(slashFetches, 2);  // metadata and keys, once
  EXPECT_EQ(fetches, slashFetches);
  // AddressSanitizer keeps what is freed in quarantine (256 MiB) and in its own caches:
  // there the resident size says nothing of what the node holds.
  if (!kAddressSanitizer) {
    EXPECT_LT(residentAfter - residentBefore, 1024);
  }
  EXPECT_LE(lines, 3u);  // a line a reason: fetching_keys, bad_signature, unknown_issuer
}

}  // namespace
}  // namespace velkor::node

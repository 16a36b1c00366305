// The door of the node's HTTP server: a refusal as clients read it (status, challenge,
// Retry-After, NMOS body), one token taken one way (RFC 6750), a WebSocket's token from
// its header or its access_token parameter, the log that never holds a token nor a line a
// client wrote, and the count of refusals by reason.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HttpGate.h"
#include "SigningKeys.h"
#include "TestTokens.h"

namespace velkor::node::auth {
namespace {

namespace bhttp = boost::beast::http;
using nlohmann::json;
using testing::claimsFor;
using testing::TestKey;

const std::string kIssuer = "https://auth.example.com";
const std::string kControlPath = "/x-nmos/ncp/v1.0/connect/3a6b0160-a451-55a2-82ea-a11a96d84c39";

// Each non-empty argument is added with insert rather than set, so passing both puts two separate
// Authorization fields on the request; the "two Authorization headers" case depends on that.
http::Request requestFor(bhttp::verb method, const std::string& target, const std::string& authorization = {},
                         const std::string& secondAuthorization = {}) {
  http::Request request{method, target, 11};
  if (!authorization.empty()) request.insert(bhttp::field::authorization, authorization);
  if (!secondAuthorization.empty()) request.insert(bhttp::field::authorization, secondAuthorization);
  return request;
}

// Gives every test a gate whose key store already holds the test key for kIssuer, so tokens that
// key signs pass signature checks, and records what the gate asks for and logs.
class HttpGateTest : public ::testing::Test {
 protected:
  HttpGateTest() {
    // The key set is built from the key's own JWK and handed to the store with a time stamp 600
    // seconds before now.
    keys.take(kIssuer, readKeySet(json{{"keys", {key.jwk()}}}.dump()).keys, unixSecondsNow() - 600);
  }

  // Returns nullopt when the request is let through, and otherwise the refusal the client would
  // receive.
  std::optional<http::Response> screen(const http::Request& request) { return gate.screen(request, client); }

  // A single key shared by every test. A fresh TestKey() signs tokens whose key the store does not
  // hold.
  static inline const TestKey key{};
  KeyStore keys;
  TokenCheck check{keys, "node-3.example.com"};
  // Each issuer the gate asks keys for, through the callback passed to it below.
  std::vector<std::string> asked;
  std::vector<std::string> log;
  events::NodeEvents events{[this](const std::string& line) { log.push_back(line); }};
  // The clock passed in is unixSecondsNow itself, so token times are judged against the real
  // present.
  HttpGate gate{check, [this](const std::string& issuer) { asked.push_back(issuer); }, unixSecondsNow, events};
  // Refusal log lines name this address, as the check on log[0] expects.
  const boost::asio::ip::address client = boost::asio::ip::make_address("10.20.0.7");
};

TEST_F(HttpGateTest, RefusalsAsClientsReadThem) {
  const std::string reader = key.sign(claimsFor(kIssuer, {{"x-nmos-node", {{"read", {"*"}}}}}));
  // Signed by an unknown key under the known issuer, so the gate asks for that issuer's keys and
  // answers 503 meanwhile.
  const std::string stranger = TestKey().sign(claimsFor(kIssuer, json::object()));
  struct Case {
    const char* what;
    http::Request request;
    std::optional<unsigned> status;  // none: let through
    std::string challenge;
  };
  const std::string self = "/x-nmos/node/v1.3/self";
  // The realm is the host name given to TokenCheck above.
  const std::string realm = "Bearer realm=node-3.example.com";
  const std::vector<Case> cases = {
      {"no token", requestFor(bhttp::verb::get, self), 401, realm},
      {"a token in the query of a plain request", requestFor(bhttp::verb::get, self + "?access_token=" + reader), 401,
       realm},
      {"another scheme", requestFor(bhttp::verb::get, self, "Basic dXNlcjpwYXNz"), 401, realm + ",error=invalid_token"},
      {"a token with no scheme", requestFor(bhttp::verb::get, self, reader), 401, realm + ",error=invalid_token"},
      {"the scheme with no token", requestFor(bhttp::verb::get, self, "Bearer"), 401, realm + ",error=invalid_token"},
      {"the scheme run into the token", requestFor(bhttp::verb::get, self, "Bearer" + reader), 401,
       realm + ",error=invalid_token"},
      {"a read token for a write", requestFor(bhttp::verb::post, self, "Bearer " + reader), 403,
       realm + ",error=insufficient_scope"},
      {"a key being fetched", requestFor(bhttp::verb::get, self, "Bearer " + stranger), 503,
       realm + ",error=invalid_token"},
      {"two Authorization headers", requestFor(bhttp::verb::get, self, "Bearer " + reader, "Bearer " + reader), 400,
       realm + ",error=invalid_request"},
      {"a header and an access_token", requestFor(bhttp::verb::get, self + "?access_token=" + reader, "Bearer " + reader),
       400, realm + ",error=invalid_request"},
      {"a valid token", requestFor(bhttp::verb::get, self, "bearer " + reader), std::nullopt, ""},
      {"the scheme in capitals, two spaces", requestFor(bhttp::verb::get, self, "BEARER  " + reader), std::nullopt, ""},
      {"a CORS pre-flight", requestFor(bhttp::verb::options, self), std::nullopt, ""},
  };
  // Every refused case is checked for status, challenge, NMOS body code, CORS header and
  // Retry-After. Let-through cases only need the nullopt.
  for (const Case& c : cases) {
    const std::optional<http::Response> refusal = screen(c.request);
    ASSERT_EQ(refusal.has_value(), c.status.has_value()) << c.what;
    if (!refusal) continue;
    EXPECT_EQ(refusal->result_int(), *c.status) << c.what;
    // A 503's challenge is the one its token would have met; what counts there is the wait.
    if (*c.status != 503) {
      // The challenge grows by error=invalid_token, insufficient_scope or invalid_request
      // according to the refusal, as the table lists.
      EXPECT_EQ(refusal->at(bhttp::field::www_authenticate), c.challenge) << c.what;
    }
    EXPECT_EQ(json::parse(refusal->body()).at("code"), *c.status) << c.what;
    EXPECT_EQ(refusal->at(bhttp::field::access_control_allow_origin), "*") << c.what;
    // Retry-After is present exactly on a 503 and absent on every other refusal.
    EXPECT_EQ(refusal->count(bhttp::field::retry_after), *c.status == 503 ? 1u : 0u) << c.what;
  }
  // Only the stranger's token starts a key request, so kIssuer is asked for exactly once.
  EXPECT_EQ(asked, std::vector<std::string>{kIssuer});
  // Two NoToken refusals: the bare request, and the plain request whose token sits in the query,
  // which counts as no token outside control connections.
  EXPECT_EQ(events.countOf(events::Kind::AuthorizationRefused, refusalName(TokenRefusal::NoToken)), 2u);
  EXPECT_EQ(events.countOf(events::Kind::AuthorizationRefused, refusalName(TokenRefusal::FetchingKeys)), 1u);
  // The two InvalidRequest refusals are the doubled header and the header plus access_token.
  EXPECT_EQ(events.countOf(events::Kind::AuthorizationRefused, refusalName(TokenRefusal::InvalidRequest)), 2u);
  // Each reason once in the log (the second missing token is counted, not logged), with
  // the client, never the token.
  ASSERT_EQ(log.size(), 5u);
  // The first refusal in the table is the bare request, so the first log line carries its reason
  // and the client's address.
  EXPECT_NE(log[0].find("from 10.20.0.7: no_token"), std::string::npos) << log[0];
  // The first 40 characters of the token are enough to show that no part of it reached any line.
  for (const std::string& line : log) EXPECT_EQ(line.find(reader.substr(0, 40)), std::string::npos) << line;
}

TEST_F(HttpGateTest, ControlConnectionsTakeTheirTokenFromHeaderOrQuery) {
  // Grants ncp rights. nodeReader grants only node rights, which give nothing on a device model
  // and so meet 403.
  const std::string controller = key.sign(claimsFor(kIssuer, {{"x-nmos-ncp", {{"read", {"*"}}, {"write", {"root.output"}}}}}));
  const std::string nodeReader = key.sign(claimsFor(kIssuer, {{"x-nmos-node", {{"read", {"*"}}}}}));
  struct Case {
    const char* what;
    http::Request request;
    std::optional<unsigned> refusal;
  };
  const std::vector<Case> cases = {
      {"in the header", requestFor(bhttp::verb::get, kControlPath, "Bearer " + controller), std::nullopt},
      {"in the query", requestFor(bhttp::verb::get, kControlPath + "?access_token=" + controller), std::nullopt},
      {"among other parameters", requestFor(bhttp::verb::get, kControlPath + "?x=1&access_token=" + controller),
       std::nullopt},
      {"none", requestFor(bhttp::verb::get, kControlPath), 401},
      {"a broken one in the query", requestFor(bhttp::verb::get, kControlPath + "?access_token=abc"), 401},
      {"one that grants nothing on a device model", requestFor(bhttp::verb::get, kControlPath, "Bearer " + nodeReader),
       403},
      {"in the header and the query", requestFor(bhttp::verb::get, kControlPath + "?access_token=" + controller,
                                                 "Bearer " + controller),
       400},
      {"twice in the query",
       requestFor(bhttp::verb::get, kControlPath + "?access_token=" + controller + "&access_token=" + controller), 400},
  };
  for (const Case& c : cases) {
    // Either a refusal or the admitted token's claims comes back, never neither. The loop checks
    // one or the other.
    const ControlAdmission admission = gate.admitControl(c.request, client);
    ASSERT_EQ(admission.refusal.has_value(), c.refusal.has_value()) << c.what;
    if (admission.refusal) {
      EXPECT_EQ(admission.refusal->result_int(), *c.refusal) << c.what;
    } else {
      // The rights are keyed without the x-nmos- prefix, and the write list arrives as signed.
      EXPECT_EQ(admission.claims.rights.at("ncp").write, std::vector<std::string>{"root.output"}) << c.what;
    }
  }
  // Even tokens taken from the query leave the parameter's name out of every log line.
  for (const std::string& line : log) EXPECT_EQ(line.find("access_token"), std::string::npos) << line;
}

// Whatever a token's claims or header hold, a refusal's log line is one line, the
// client's text escaped; every way such text reaches the log is tried.
TEST_F(HttpGateTest, NoClientWritesALineOfTheLog) {
  // The newline and CR/LF are aimed at opening a fresh line that would look like the node's own.
  json subject = claimsFor(kIssuer, {{"x-nmos-node", {{"read", {"*"}}}}});
  subject["sub"] = "x\nvelkor-node: FORGED";
  subject["client_id"] = "c\r\nvelkor-node: FORGED";
  json issuer = subject;
  issuer["iss"] = "https://rogue.example.com/\nvelkor-node: FORGED";
  // The newline sits in a claim's name rather than its value, signed by the known key so the
  // claims are read.
  json claimName = claimsFor(kIssuer, {{"x-nmos-\nvelkor-node: FORGED", 7}});
  // The key id is the header field, so it is reached before any signature check.
  const TestKey named("k\nvelkor-node: FORGED");
  keys.askFailed(kIssuer, unixSecondsNow());  // no fetch: every stranger's token is refused outright
  const std::vector<std::pair<const char*, std::string>> tokens = {
      {"in the subject and client", TestKey().sign(subject)},
      {"in the issuer", TestKey().sign(issuer)},
      {"in a claim's name", key.sign(claimName)},
      {"in the key id", named.sign(claimsFor(kIssuer, json::object()))},
  };
  // Each token gets a fresh event sink and gate, because a reason already logged is only counted
  // the second time. A shared gate would leave later cases with no line to inspect.
  for (const auto& [what, token] : tokens) {
    log.clear();
    events::NodeEvents fresh{[this](const std::string& line) { log.push_back(line); }};
    // No key-request callback is given: with the failed ask recorded above, none is expected.
    HttpGate door{check, nullptr, unixSecondsNow, fresh};
    ASSERT_TRUE(door.screen(requestFor(bhttp::verb::get, "/x-nmos/node/v1.3/self", "Bearer " + token), client)) << what;
    ASSERT_EQ(log.size(), 1u) << what;
    // No raw CR or LF may survive, whichever field carried it.
    EXPECT_EQ(log[0].find_first_of("\r\n"), std::string::npos) << what << ": " << log[0];
    // The newline must show up escaped as backslash-n, so the client's text is kept but cannot
    // split the line.
    EXPECT_NE(log[0].find("\\n"), std::string::npos) << what << ": " << log[0];
  }
}

}  // namespace
}  // namespace velkor::node::auth

// What the node answers a request by the token it carries: one table of every way a
// token can fall short (401), not reach far enough (403) or not be decidable yet (503),
// beside those it lets through; then the keys that come and go.

#include <gtest/gtest.h>

#include <optional>

#include "AccessRules.h"
#include "AsciiCase.h"
#include "KeyStore.h"
#include "SigningKeys.h"
#include "TestTokens.h"
#include "TokenCheck.h"

namespace velkor::node::auth {
namespace {

using nlohmann::json;
using testing::claimsFor;
using testing::TestKey;

const std::string kIssuer = "https://auth.example.com";
const std::string kHost = "node-3.example.com";
const json kNodeReader = {{"x-nmos-node", {{"read", {"*"}}}}};

std::vector<SigningKey> keysOf(const TestKey& key) {
  return readKeySet(json{{"keys", {key.jwk()}}}.dump()).keys;
}

class TokenCheckTest : public ::testing::Test {
 protected:
  static inline const TestKey issuerKey{};           // the facility's, no kid (as AMWA's tool signs)
  static inline const TestKey strangerKey{};         // nobody's the node holds
  static inline const TestKey rotatedKey{"key-2"};   // the facility's next key, named

  // The keys were fetched a while ago, as the hourly fetch leaves them.
  TokenCheckTest() { keys.take(kIssuer, keysOf(issuerKey), now - 600); }

  std::int64_t now = unixSecondsNow();
  KeyStore keys;
};

TEST_F(TokenCheckTest, AnswersEveryRequestByItsToken) {
  json expired = claimsFor(kIssuer, kNodeReader);
  expired["exp"] = now - 3600;
  expired["iat"] = now - 7200;
  json justExpired = claimsFor(kIssuer, kNodeReader);
  justExpired["exp"] = now - 2;  // within the clocks' skew
  json notYet = claimsFor(kIssuer, kNodeReader);
  notYet["nbf"] = now + 600;
  json issuedLater = claimsFor(kIssuer, kNodeReader);
  issuedLater["iat"] = now + 600;
  json elsewhere = claimsFor(kIssuer, kNodeReader);
  elsewhere["aud"] = {"https://*.nmos.example.org"};
  json named = claimsFor(kIssuer, kNodeReader);
  named["aud"] = {"node-3.example.com", "https://other.example.com"};
  json scopeOnly = claimsFor(kIssuer, json::object());
  json nonsense = claimsFor(kIssuer, {{"x-nmos-nonsense", {{"read", {"*"}}}}});
  nonsense["scope"] = "nonsense";
  json devicesOnly = claimsFor(kIssuer, {{"x-nmos-node", {{"read", {"devices/*"}}}}});
  json writer = claimsFor(kIssuer, {{"x-nmos-node", {{"read", {"*"}}, {"write", {"*"}}}}});
  const std::string valid = issuerKey.sign(claimsFor(kIssuer, kNodeReader));
  std::string tampered = valid;
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  const std::string unsigned_ = testing::base64Url(R"({"alg":"none"})") + "." +
                                testing::base64Url(claimsFor(kIssuer, kNodeReader).dump()) + ".";
  const std::string hmac = issuerKey.sign(claimsFor(kIssuer, kNodeReader), {{"alg", "HS256"}});

  const std::string self = "/x-nmos/node/v1.3/self";
  struct Case {
    const char* what;
    std::string token;
    std::string target;
    Access access;
    std::optional<TokenRefusal> expected;  // none: let through
    bool askedJustNow = false;             // the issuer gave its keys a moment ago
  };
  const std::vector<Case> cases = {
      {"a valid token", valid, self, Access::Read, std::nullopt},
      {"no token", "", self, Access::Read, TokenRefusal::NoToken},
      {"random text", "2f1c0a7e-3b9d-4c55-9a2b-6f0e1d3c4b5a", self, Access::Read, TokenRefusal::Malformed},
      {"three parts of nothing", "a.b.c", self, Access::Read, TokenRefusal::Malformed},
      {"unsigned (alg none)", unsigned_, self, Access::Read, TokenRefusal::Malformed},
      {"HMAC named in the header", hmac, self, Access::Read, TokenRefusal::Malformed},
      {"a changed payload", tampered, self, Access::Read, TokenRefusal::FetchingKeys},
      {"a changed payload, its issuer just asked", tampered, self, Access::Read, TokenRefusal::BadSignature, true},
      {"expired", issuerKey.sign(expired), self, Access::Read, TokenRefusal::Expired},
      {"expired within the skew", issuerKey.sign(justExpired), self, Access::Read, std::nullopt},
      {"not valid before later", issuerKey.sign(notYet), self, Access::Read, TokenRefusal::NotYetValid},
      {"issued in the future", issuerKey.sign(issuedLater), self, Access::Read, TokenRefusal::NotYetValid},
      {"meant for other hosts", issuerKey.sign(elsewhere), self, Access::Read, TokenRefusal::WrongAudience},
      {"naming this host exactly", issuerKey.sign(named), self, Access::Read, std::nullopt},
      {"signed by a stranger, its issuer just asked", strangerKey.sign(claimsFor(kIssuer, kNodeReader)), self,
       Access::Read, TokenRefusal::BadSignature, true},
      {"signed by a key not held yet", strangerKey.sign(claimsFor(kIssuer, kNodeReader)), self, Access::Read,
       TokenRefusal::FetchingKeys},
      {"naming a key not held yet", rotatedKey.sign(claimsFor(kIssuer, kNodeReader)), self, Access::Read,
       TokenRefusal::FetchingKeys},
      {"expired and of a key not held: no fetch", strangerKey.sign(expired), self, Access::Read, TokenRefusal::Expired},
      {"scope alone, the API's base", issuerKey.sign(scopeOnly), "/x-nmos/node/v1.3/", Access::Read, std::nullopt},
      {"scope alone, below the base", issuerKey.sign(scopeOnly), self, Access::Read, TokenRefusal::InsufficientScope},
      {"another API's scope and claim", issuerKey.sign(nonsense), "/x-nmos/node/v1.3", Access::Read,
       TokenRefusal::InsufficientScope},
      {"a path the claim names", issuerKey.sign(devicesOnly), "/x-nmos/node/v1.3/devices/dev-1", Access::Read,
       std::nullopt},
      {"a path it does not", issuerKey.sign(devicesOnly), self, Access::Read, TokenRefusal::InsufficientScope},
      {"climbing out of a path it names", issuerKey.sign(devicesOnly), "/x-nmos/node/v1.3/devices/../self",
       Access::Read, TokenRefusal::InsufficientScope},
      {"read rights for a write", valid, self, Access::Write, TokenRefusal::InsufficientScope},
      {"write rights for a write", issuerKey.sign(writer), self, Access::Write, std::nullopt},
      {"the root, without a token", "", "/", Access::Read, std::nullopt},
      {"x-nmos, without a token", "", "/x-nmos/", Access::Read, std::nullopt},
      {"an API's base, without a token", "", "/x-nmos/node/", Access::Read, TokenRefusal::NoToken},
  };
  KeyStore justAsked;
  justAsked.take(kIssuer, keysOf(issuerKey), now);
  for (const Case& c : cases) {
    const TokenCheck check(c.askedJustNow ? justAsked : keys, kHost);
    const TokenVerdict verdict = check.checkRequest(c.target, c.access, c.token, now);
    EXPECT_EQ(verdict.refusal, c.expected) << c.what << ": " << verdict.detail;
    EXPECT_EQ(verdict.askIssuer, c.expected == TokenRefusal::FetchingKeys ? kIssuer : "") << c.what;
  }
}

// Tokens made to get past the check: other issuers, other issuers' keys, headers the node
// cannot honour, times out of any range. Two issuers are trusted here, as when DNS-SD
// advertises two authorization servers: the facility's, and a second one of its own.
TEST_F(TokenCheckTest, HostileTokens) {
  const std::string kSecondIssuer = "https://auth-2.example.com";
  const TestKey secondKey;
  keys.take(kSecondIssuer, keysOf(secondKey), now - 600);
  const auto claimsOf = [&](const std::string& issuer, const json& changes = json::object()) {
    json claims = claimsFor(issuer, kNodeReader, now);
    claims.update(changes);
    return claims;
  };
  const json rs512 = {{"typ", "JWT"}, {"alg", "RS512"}};
  json critical = rs512;
  critical["crit"] = {"exp"};
  critical["exp"] = now + 3600;
  json emptyCritical = rs512;
  emptyCritical["crit"] = json::array();
  const TestKey rogueKey;
  const TestKey rogueNamedLikeFacility("key-2");

  struct Case {
    const char* what;
    std::string token;
    std::optional<TokenRefusal> expected;
  };
  const std::vector<Case> cases = {
      // The issuer decides which keys, and only the facility's issuers have any.
      {"a rogue issuer on another port of the server's host", rogueKey.sign(claimsOf("https://auth.example.com:8443")),
       TokenRefusal::UnknownIssuer},
      {"a rogue issuer behind a certificate the node trusts", rogueKey.sign(claimsOf("https://127.0.0.2:18093")),
       TokenRefusal::UnknownIssuer},
      {"the facility's key, naming another issuer", issuerKey.sign(claimsOf("https://rogue.example.com")),
       TokenRefusal::UnknownIssuer},
      {"the facility's key, naming the second issuer", issuerKey.sign(claimsOf(kSecondIssuer)),
       TokenRefusal::FetchingKeys},
      {"the second issuer's key, naming the facility", secondKey.sign(claimsOf(kIssuer)), TokenRefusal::FetchingKeys},
      {"a rogue key named as the facility's next", rogueNamedLikeFacility.sign(claimsOf(kIssuer)),
       TokenRefusal::FetchingKeys},
      {"the facility named with a final '/'", issuerKey.sign(claimsOf(kIssuer + "/")), std::nullopt},
      {"the facility named with two", issuerKey.sign(claimsOf(kIssuer + "//")), TokenRefusal::UnknownIssuer},
      {"an issuer that is no text", issuerKey.sign(claimsOf(kIssuer, {{"iss", 7}})), TokenRefusal::Malformed},
      // RFC 7515, 4.1.11: critical extensions the node does not understand.
      {"crit naming a claim", issuerKey.sign(claimsOf(kIssuer), critical), TokenRefusal::Malformed},
      {"crit empty", issuerKey.sign(claimsOf(kIssuer), emptyCritical), TokenRefusal::Malformed},
      // Times are numbers, and no number is too large to count.
      {"exp as text", issuerKey.sign(claimsOf(kIssuer, {{"exp", std::to_string(now + 3600)}})), TokenRefusal::Malformed},
      {"nbf as text", issuerKey.sign(claimsOf(kIssuer, {{"nbf", "0"}})), TokenRefusal::Malformed},
      {"iat as text", issuerKey.sign(claimsOf(kIssuer, {{"iat", "now"}})), TokenRefusal::Malformed},
      {"iat null", issuerKey.sign(claimsOf(kIssuer, {{"iat", nullptr}})), TokenRefusal::Malformed},
      {"iat in the year 33658", issuerKey.sign(claimsOf(kIssuer, {{"iat", 1e12}})), TokenRefusal::NotYetValid},
      {"nbf in the year 33658", issuerKey.sign(claimsOf(kIssuer, {{"nbf", 1e12}})), TokenRefusal::NotYetValid},
      {"nbf beyond any range", issuerKey.sign(claimsOf(kIssuer, {{"nbf", 1e300}})), TokenRefusal::NotYetValid},
      {"nbf long past", issuerKey.sign(claimsOf(kIssuer, {{"nbf", -1e300}})), std::nullopt},
      {"exp beyond any range", issuerKey.sign(claimsOf(kIssuer, {{"exp", 1e300}})), std::nullopt},
      {"exp in the year 2286", issuerKey.sign(claimsOf(kIssuer, {{"exp", 1e10}})), std::nullopt},
      {"exp before any range", issuerKey.sign(claimsOf(kIssuer, {{"exp", -1e300}})), TokenRefusal::Expired},
  };
  const TokenCheck check(keys, kHost);
  for (const Case& c : cases) {
    const TokenVerdict verdict = check.check(c.token, now);
    EXPECT_EQ(verdict.refusal, c.expected) << c.what << ": " << verdict.detail;
    // Only an issuer the node trusts is ever asked, by the name it was recorded under.
    if (!verdict.askIssuer.empty()) {
      EXPECT_TRUE(verdict.askIssuer == kIssuer || verdict.askIssuer == kSecondIssuer) << c.what;
    }
  }
  // Once both servers were asked, none of those tokens is let through, nor fetched for.
  keys.askFailed(kIssuer, now);
  keys.askFailed(kSecondIssuer, now);
  for (const Case& c : cases) {
    if (c.expected != TokenRefusal::FetchingKeys) continue;
    EXPECT_EQ(check.check(c.token, now).refusal, TokenRefusal::BadSignature) << c.what;
  }
}

TEST_F(TokenCheckTest, StatusAndNameOfEachRefusal) {
  const std::vector<std::tuple<TokenRefusal, unsigned, std::string>> expected = {
      {TokenRefusal::NoToken, 401, "no_token"},
      {TokenRefusal::InvalidRequest, 400, "invalid_request"},
      {TokenRefusal::Malformed, 401, "malformed"},
      {TokenRefusal::UnknownIssuer, 401, "unknown_issuer"},
      {TokenRefusal::BadSignature, 401, "bad_signature"},
      {TokenRefusal::Expired, 401, "expired"},
      {TokenRefusal::NotYetValid, 401, "not_yet_valid"},
      {TokenRefusal::WrongAudience, 403, "wrong_audience"},
      {TokenRefusal::InsufficientScope, 403, "insufficient_scope"},
      {TokenRefusal::NoKeysYet, 503, "no_keys_yet"},
      {TokenRefusal::FetchingKeys, 503, "fetching_keys"},
  };
  ASSERT_EQ(expected.size(), kTokenRefusalKinds);
  for (const auto& [refusal, status, name] : expected) {
    EXPECT_EQ(refusalStatus(refusal), status) << name;
    EXPECT_EQ(refusalName(refusal), name);
  }
}

// Never served unchecked: before the first key, every token waits.
TEST_F(TokenCheckTest, WithoutAnyKeyEveryTokenWaits) {
  const KeyStore none;
  const TokenCheck check(none, kHost);
  EXPECT_EQ(check.check(issuerKey.sign(claimsFor(kIssuer, kNodeReader)), now).refusal, TokenRefusal::NoKeysYet);
  EXPECT_EQ(check.check("", now).refusal, TokenRefusal::NoToken);
}

// The server turns to a new key: a token of it is fetched for once, then let through;
// once the server has dropped a key, its tokens are refused without asking again.
TEST_F(TokenCheckTest, KeysRotate) {
  const TokenCheck check(keys, kHost);
  const std::string newer = rotatedKey.sign(claimsFor(kIssuer, kNodeReader));
  const std::string older = issuerKey.sign(claimsFor(kIssuer, kNodeReader));
  EXPECT_EQ(check.check(newer, now).refusal, TokenRefusal::FetchingKeys);
  keys.take(kIssuer, keysOf(rotatedKey), now);
  EXPECT_TRUE(check.check(newer, now).allowed());
  EXPECT_EQ(check.check(older, now).refusal, TokenRefusal::BadSignature);  // just asked: no second fetch
  EXPECT_EQ(check.check(older, now + 60).refusal, TokenRefusal::FetchingKeys);  // asked long ago
  // A server that cannot be reached leaves the keys the node has.
  keys.askFailed(kIssuer, now + 60);
  EXPECT_TRUE(check.check(newer, now + 60).allowed());
  // However many keys a server's set holds, the node keeps a few.
  std::vector<SigningKey> many(3 * KeyStore::kMostKeysPerIssuer, keysOf(rotatedKey).front());
  keys.take(kIssuer, std::move(many), now);
  EXPECT_EQ(keys.size(), KeyStore::kMostKeysPerIssuer);
}

TEST(SigningKeysTest, TakesOnlyRsaVerifyingKeysOfSafeLength) {
  const TestKey key("k");
  const TestKey shortKey("short", 1024);
  const json set = {{"keys",
                     {key.jwk(),
                      key.jwk({{"kid", "ops-as-string"}, {"key_ops", "verify"}}),  // as AMWA's tool writes it
                      key.jwk({{"kid", "ops-as-array"}, {"key_ops", {"sign", "verify"}}}),
                      key.jwk({{"kid", "encrypting"}, {"use", "enc"}}),
                      key.jwk({{"kid", "signing-only"}, {"key_ops", {"sign"}}}),
                      key.jwk({{"kid", "other-algorithm"}, {"alg", "RS256"}}),
                      key.jwk({{"kid", "elliptic"}, {"kty", "EC"}}),
                      key.jwk({{"kid", "no-modulus"}, {"n", "!!"}}),
                      shortKey.jwk()}}};
  const KeySetRead read = readKeySet(set.dump());
  std::vector<std::string> ids;
  for (const SigningKey& k : read.keys) ids.push_back(k.keyId);
  EXPECT_EQ(ids, (std::vector<std::string>{"k", "ops-as-string", "ops-as-array"}));
  EXPECT_FALSE(readKeySet("[]").problem.empty());
  EXPECT_FALSE(readKeySet("not json").problem.empty());
}

TEST(AccessRulesTest, PatternsAudiencesAndPaths) {
  const std::vector<std::tuple<std::string, std::string, bool>> patterns = {
      {"*", "", true},
      {"*", "single/senders/a/constraints", true},
      {"single/senders/*/constraints", "single/senders/ea38/constraints", true},
      {"single/*", "bulk/senders", false},
      {"devices/*", "devices", false},
      {"root.*", "root.output", true},
      {"*a*b", "xaxxb", true},
      {"a*b", "ab", true},
      {"a*b", "abc", false},
  };
  for (const auto& [pattern, text, matches] : patterns) EXPECT_EQ(patternMatches(pattern, text), matches) << pattern << " ~ " << text;

  struct Audience {
    std::vector<std::string> names;
    bool namesThisHost;
  };
  const std::vector<Audience> audiences = {
      {{"https://*.example.com"}, true},
      {{"*.example.com"}, true},
      {{"node-3.example.com"}, true},
      {{"https://NODE-3.Example.com/"}, true},
      {{"http://*.testsuite.nmos.tv", "http://*.local"}, false},
      {{"*.node-3.example.com"}, false},  // a wildcard stands for names below, not the name
      {{"https://node-3.example.com:443"}, false},
      {{"https://node-3.example.com/path"}, false},
      {{}, false},
  };
  for (const Audience& a : audiences)
    EXPECT_EQ(audienceNames(a.names, "node-3.example.com."), a.namesThisHost) << (a.names.empty() ? "" : a.names[0]);
  // Letter case is ASCII's alone, for any byte a peer sends: no locale makes 0xC9 and 0xE9
  // (É and é in Latin-1) one letter, and bytes from 0x80 up are compared as they are.
  EXPECT_TRUE(equalsIgnoringCase("Bearer", "bEARER"));
  EXPECT_TRUE(equalsIgnoringCase("\xff\x80", "\xff\x80"));
  EXPECT_FALSE(equalsIgnoringCase("\xc9", "\xe9"));
  EXPECT_FALSE(audienceNames({"n\xc9ud.example.com"}, "n\xe9ud.example.com"));

  const std::vector<std::tuple<std::string, std::optional<std::string>>> paths = {
      {"/", "/"},
      {"/x-nmos/", "/x-nmos"},
      {"/x-nmos//node/v1.3/./self?access_token=x", "/x-nmos/node/v1.3/self"},
      {"/x-nmos/connection/v1.1/single/../bulk", "/x-nmos/connection/v1.1/bulk"},
      {"/../etc", std::nullopt},
  };
  for (const auto& [target, path] : paths) EXPECT_EQ(normalizedPath(target), path) << target;
}

}  // namespace
}  // namespace velkor::node::auth

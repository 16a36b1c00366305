// How the panel's page is told to sign in: the server the node trusts, given only as a
// browser reaches it, and the one origin it adds to the page's policy, the token
// endpoint's; nothing while the node requires no token.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PanelSignIn.h"
#include "PanelSite.h"

namespace velkor::node::panel {
namespace {

namespace bhttp = boost::beast::http;

constexpr PanelFile kFiles[] = {{"index.html", "<!doctype html><title>t</title>"}};
constexpr const char* kClient = "velkor-panel-facility-client";

std::optional<SignInServer> serverOf(const char* authorization, const char* token) {
  return signInServer(http::parseUrl(authorization), http::parseUrl(token));
}

std::string policyWith(const std::string& origins) {
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
         "connect-src 'self'" +
         origins + "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

// Only URLs a browser is given bare: a host that is an address or a DNS name, a path of
// a URL's own characters. Anything else gives no server, never a part of one.
TEST(PanelSignInTest, GivesTheServerOnlyAsABrowserReachesIt) {
  struct Case {
    const char* authorization;
    const char* token;
    std::optional<SignInServer> server;
  };
  const Case cases[] = {
      {"http://10.0.0.7:4999/authorize", "http://10.0.0.7:4999/token",
       SignInServer{"http://10.0.0.7:4999", "http://10.0.0.7:4999/authorize", "http://10.0.0.7:4999/token"}},
      {"https://auth.example.com/x-nmos/auth/v1.0/authorize?prompt=login", "https://tokens.example.com/token",
       SignInServer{"https://tokens.example.com:443",
                    "https://auth.example.com:443/x-nmos/auth/v1.0/authorize?prompt=login",
                    "https://tokens.example.com:443/token"}},
      {"http://[2001:db8::7]/authorize", "http://[2001:db8::7]/token",
       SignInServer{"http://[2001:db8::7]:80", "http://[2001:db8::7]:80/authorize", "http://[2001:db8::7]:80/token"}},
      {"http://10.0.0.7/authorize", "http://auth.example.com; script-src */token", std::nullopt},
      {"http://auth example/authorize", "http://10.0.0.7/token", std::nullopt},
      {"http://10.0.0.7/authorize", "http://10.0.0.7/to\"ken", std::nullopt},
      {"http://10.0.0.7/author ize", "http://10.0.0.7/token", std::nullopt},
      {"http://10.0.0.7/authorize", "http://10.0.0.7/token\r\nSet-Cookie: a=b", std::nullopt},
      {"", "http://10.0.0.7/token", std::nullopt},
      {"http://10.0.0.7/authorize", "ftp://10.0.0.7/token", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<SignInServer> server = serverOf(c.authorization, c.token);
    ASSERT_EQ(server.has_value(), c.server.has_value()) << c.authorization << " " << c.token;
    if (!server) continue;
    EXPECT_EQ(server->origin, c.server->origin) << c.token;
    EXPECT_EQ(server->authorizationEndpoint, c.server->authorizationEndpoint) << c.authorization;
    EXPECT_EQ(server->tokenEndpoint, c.server->tokenEndpoint) << c.token;
  }
}

// What authorization.json says, never kept, and what every answer's policy allows: the
// token endpoint's origin only while the node requires tokens and knows its server, once
// beside a registry of the same origin.
TEST(PanelSignInTest, TellsThePageHowToSignInAndAllowsTheTokenEndpointOnly) {
  const std::optional<SignInServer> server = serverOf("http://10.0.0.7:4999/authorize", "http://10.0.0.7:4999/token");
  ASSERT_TRUE(server);
  struct Case {
    const char* what;
    SignIn signIn;
    std::optional<std::string> registry;
    const char* told;
    std::string policy;
  };
  const Case cases[] = {
      {"no authorization", {false, server, kClient}, std::nullopt, R"({"required":false})", policyWith("")},
      {"no server yet, no client",
       {true, std::nullopt, ""},
       std::nullopt,
       R"({"authorization_endpoint":null,"client_id":null,"required":true,"token_endpoint":null})",
       policyWith("")},
      {"a server and the panel's client",
       {true, server, kClient},
       std::nullopt,
       R"({"authorization_endpoint":"http://10.0.0.7:4999/authorize","client_id":"velkor-panel-facility-client",)"
       R"("required":true,"token_endpoint":"http://10.0.0.7:4999/token"})",
       policyWith(" http://10.0.0.7:4999")},
      {"beside a registry",
       {true, server, kClient},
       "http://10.0.0.5:8010",
       nullptr,
       policyWith(" http://10.0.0.5:8010 http://10.0.0.7:4999")},
      {"one origin for both",
       {true, server, kClient},
       "http://10.0.0.7:4999",
       nullptr,
       policyWith(" http://10.0.0.7:4999")},
      {"a server no browser reaches",
       {true, serverOf("http://10.0.0.7/a", "http://a b/token"), kClient},
       std::nullopt,
       R"({"authorization_endpoint":null,"client_id":"velkor-panel-facility-client","required":true,"token_endpoint":null})",
       policyWith("")},
  };
  for (const Case& c : cases) {
    const PanelSite site(
        kFiles, [&] { return c.registry; }, [&] { return c.signIn; });
    for (const char* target : {"/panel/", "/panel/authorization.json", "/panel/missing.js"}) {
      const std::optional<http::Response> answer = site.answer(http::Request{bhttp::verb::get, target, 11});
      ASSERT_TRUE(answer) << c.what << " " << target;
      EXPECT_EQ(answer->at("Content-Security-Policy"), c.policy) << c.what << " " << target;
    }
    const std::optional<http::Response> told =
        site.answer(http::Request{bhttp::verb::get, "/panel/authorization.json", 11});
    EXPECT_EQ(told->result_int(), 200u) << c.what;
    EXPECT_EQ(told->at(bhttp::field::cache_control), "no-store") << c.what;
    EXPECT_EQ(told->at(bhttp::field::content_type), "application/json") << c.what;
    if (c.told) {
      EXPECT_EQ(told->body(), c.told) << c.what;
    }
  }
}

}  // namespace
}  // namespace velkor::node::panel

// The browser panel as the node serves it: its files and the headers that keep them safe,
// a browser at / sent to it while API clients keep the Node API's answer, the registry
// in use told to the facility view and allowed in the policy, and the files compiled
// into the node.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "FacilityRegistry.h"
#include "PanelSite.h"
#include "SkinColours.h"

namespace velkor::node::panel {
namespace {

namespace bhttp = boost::beast::http;

// The files the test sites serve. The font is at index 4, and SendsAFileABrowserHoldsNoMore reads
// kFiles[4] by position, so reordering this array changes what that test compares against.
constexpr PanelFile kFiles[] = {
    {"index.html", "<!doctype html><title>t</title>"},
    {"panel.js", "go();"},
    {"panel.css", "body{}"},
    {"icon-status.svg", "<svg/>"},
    {"LiberationSans-Regular.woff2", "true"},
};

// Builds an HTTP/1.1 request (version 11). Accept is set only when given, so nullptr means the
// request has no Accept header at all, which is not the same as an empty one.
http::Request requestOf(bhttp::verb method, const std::string& target, const char* accept = nullptr) {
  http::Request request{method, target, 11};
  if (accept) request.set(bhttp::field::accept, accept);
  return request;
}

// Returns an empty string when the field is absent, so an expectation of "" cannot tell a missing
// header from an empty one. It is a template so that it takes both Beast field enums and plain
// names such as "Content-Security-Policy".
template <typename Field>
std::string header(const http::Response& response, Field field) {
  const auto found = response.find(field);
  return found == response.end() ? std::string() : std::string(found->value());
}

// Compares against the plain kContentSecurityPolicy, so it only fits sites built with no registry
// and no sign-in. Those sites add origins to connect-src.
void expectSafe(const http::Response& response, const std::string& what) {
  EXPECT_EQ(header(response, "Content-Security-Policy"), kContentSecurityPolicy) << what;
  EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff") << what;
}

TEST(PanelSiteTest, ServesItsFilesWithTheirTypesAndSafeHeaders) {
  const PanelSite site(kFiles);
  struct Case {
    const char* target;
    unsigned status;
    const char* contentType;
    const char* body;
  };
  // A query string still reaches the page. A path climbing out with "..", or a file name followed
  // by "/", gets the panel's own JSON 404 instead of falling through to the API. The font's body
  // is not compared.
  const Case cases[] = {
      {"/panel/", 200, "text/html; charset=utf-8", "<!doctype html><title>t</title>"},
      {"/panel/?from=bookmark", 200, "text/html; charset=utf-8", "<!doctype html><title>t</title>"},
      {"/panel/index.html", 200, "text/html; charset=utf-8", "<!doctype html><title>t</title>"},
      {"/panel/panel.js", 200, "text/javascript; charset=utf-8", "go();"},
      {"/panel/panel.css", 200, "text/css; charset=utf-8", "body{}"},
      {"/panel/icon-status.svg", 200, "image/svg+xml", "<svg/>"},
      {"/panel/LiberationSans-Regular.woff2", 200, "font/woff2", nullptr},
      {"/panel/missing.js", 404, "application/json", nullptr},
      {"/panel/../x-nmos/", 404, "application/json", nullptr},
      {"/panel/panel.js/", 404, "application/json", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<http::Response> answer = site.answer(requestOf(bhttp::verb::get, c.target));
    ASSERT_TRUE(answer) << c.target;
    EXPECT_EQ(answer->result_int(), c.status) << c.target;
    EXPECT_EQ(header(*answer, bhttp::field::content_type), c.contentType) << c.target;
    if (c.body) {
      EXPECT_EQ(answer->body(), c.body) << c.target;
    }
    // Errors get the same safe headers as files do.
    expectSafe(*answer, c.target);
  }
  // HEAD is answered like GET with 200; its body is not checked here.
  const std::optional<http::Response> head = site.answer(requestOf(bhttp::verb::head, "/panel/panel.js"));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->result_int(), 200u);
  // Any other method gets 405 with Allow naming the two accepted ones, and still carries the safe
  // headers.
  const std::optional<http::Response> post = site.answer(requestOf(bhttp::verb::post, "/panel/panel.js"));
  ASSERT_TRUE(post);
  EXPECT_EQ(post->result_int(), 405u);
  EXPECT_EQ(header(*post, bhttp::field::allow), "GET, HEAD");
  expectSafe(*post, "POST");
}

// A browser asks again for each file (no-cache), naming the tag of the one it holds: the
// same bytes are not sent again, other bytes are.
TEST(PanelSiteTest, SendsAFileABrowserHoldsNoMore) {
  const PanelSite site(kFiles);
  http::Request first = requestOf(bhttp::verb::get, "/panel/LiberationSans-Regular.woff2");
  const std::string tag = header(*site.answer(first), bhttp::field::etag);
  // The tag is 18 characters long. The case substr(1, 16) drops its first and last character to
  // make a near miss that must not match.
  ASSERT_EQ(tag.size(), 18u) << tag;
  const std::string otherTag =
      header(*site.answer(requestOf(bhttp::verb::get, "/panel/panel.css")), bhttp::field::etag);
  EXPECT_NE(otherTag, tag);
  struct Case {
    std::string held;
    unsigned status;
  };
  // A tag matches exactly, with a weak "W/" prefix, inside a comma-separated list, or as "*". A
  // different tag, a re-quoted tag, a trimmed tag or an empty value sends the whole file again.
  const Case cases[] = {
      {tag, 304},      {"W/" + tag, 304},        {otherTag + ", " + tag, 304}, {"*", 304},
      {otherTag, 200}, {"\"" + tag + "\"", 200}, {tag.substr(1, 16), 200},     {"", 200},
  };
  for (const Case& c : cases) {
    http::Request request = requestOf(bhttp::verb::get, "/panel/LiberationSans-Regular.woff2");
    request.set(bhttp::field::if_none_match, c.held);
    const std::optional<http::Response> answer = site.answer(request);
    ASSERT_TRUE(answer) << c.held;
    EXPECT_EQ(answer->result_int(), c.status) << c.held;
    // A 304 carries no body. A 200 carries the font's bytes, 4 of them ("true").
    EXPECT_EQ(answer->body().size(), c.status == 304 ? 0u : kFiles[4].body.size()) << c.held;
    // The ETag is sent on 304 as well, so the browser keeps the tag it will name next time.
    EXPECT_EQ(header(*answer, bhttp::field::etag), tag) << c.held;
    expectSafe(*answer, c.held);
  }
}

TEST(PanelSiteTest, SendsBrowsersToThePanelAndLeavesEveryOtherRequestToTheApi) {
  const PanelSite site(kFiles);
  const char* const kBrowser = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
  struct Case {
    bhttp::verb method;
    const char* target;
    const char* accept;
    unsigned status;  // 0: left to the Node API
    const char* location;
  };
  const Case cases[] = {
      {bhttp::verb::get, "/", kBrowser, 303, "/panel/"},
      {bhttp::verb::head, "/", kBrowser, 303, "/panel/"},
      {bhttp::verb::get, "/?x=1", "TEXT/HTML", 303, "/panel/"},
      {bhttp::verb::get, "/panel", nullptr, 301, "/panel/"},
      {bhttp::verb::get, "/", nullptr, 0, nullptr},
      {bhttp::verb::get, "/", "*/*", 0, nullptr},
      {bhttp::verb::get, "/", "application/json", 0, nullptr},
      {bhttp::verb::get, "/", "text/html;q=0, application/json", 0, nullptr},
      {bhttp::verb::post, "/", kBrowser, 0, nullptr},
      {bhttp::verb::options, "/", kBrowser, 0, nullptr},
      {bhttp::verb::get, "/x-nmos/", kBrowser, 0, nullptr},
      {bhttp::verb::get, "/panelx/", kBrowser, 0, nullptr},
      {bhttp::verb::get, "/x-nmos/node/v1.3/devices/", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.target) + " Accept: " + (c.accept ? c.accept : "(none)");
    const std::optional<http::Response> answer = site.answer(requestOf(c.method, c.target, c.accept));
    // No answer means PanelSite declines, and the request goes on to the Node API.
    if (c.status == 0) {
      EXPECT_FALSE(answer) << what;
      continue;
    }
    ASSERT_TRUE(answer) << what;
    EXPECT_EQ(answer->result_int(), c.status) << what;
    EXPECT_EQ(header(*answer, bhttp::field::location), c.location) << what;
    expectSafe(*answer, what);
  }
  // The answer at "/" depends on Accept, so Vary tells caches not to hand the redirect to API
  // clients.
  EXPECT_EQ(header(*site.answer(requestOf(bhttp::verb::get, "/", kBrowser)), bhttp::field::vary), "Accept");
}

TEST(PanelSiteTest, TellsWhichAcceptHeadersAskForHtml) {
  struct Case {
    const char* accept;
    bool html;
  };
  // Media type and q are matched case-insensitively, spaces and parameters such as level are
  // allowed, and q=0.000 counts as zero. Related types, wildcards, an empty header and bare
  // separators do not ask for HTML.
  const Case cases[] = {
      {"text/html", true},
      {" text/html ; q=0.5", true},
      {"application/json, Text/Html;level=1", true},
      {"text/html;q=0.000", false},
      {"text/html;Q=0", false},
      {"application/xhtml+xml", false},
      {"text/*", false},
      {"", false},
      {",,;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptsHtml(c.accept), c.html) << c.accept;
}

// The files the node carries: the page, its script and style, and nothing run but files
// of its own (the Content-Security-Policy would refuse inline script anyway); every file
// the page or its style sheets name is one of them, served as what it is: the window's
// drawings and its font.
TEST(PanelSiteTest, TheNodeCarriesThePageWithItsScriptAsFilesOfItsOwn) {
  // Built with no file list, the site serves the files compiled into the node rather than kFiles.
  const PanelSite site;
  // A missing answer is recorded as a failure and returns an empty Response, so the later checks
  // fail instead of dereferencing nothing.
  const auto get = [&](const std::string& name) {
    std::optional<http::Response> answer = site.answer(requestOf(bhttp::verb::get, "/panel/" + name));
    EXPECT_TRUE(answer) << name;
    return answer ? std::move(*answer) : http::Response{};
  };
  const http::Response page = get("");
  ASSERT_EQ(page.result_int(), 200u);
  const std::string& html = page.body();
  // Each <script> tag, read up to its '>', must have a src attribute, so the page holds no inline
  // script.
  for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
    const std::string tag = html.substr(at, html.find('>', at) - at);
    EXPECT_NE(tag.find(" src="), std::string::npos) << tag;
  }
  // No style elements, no style attributes, and no absolute http or https URL appear anywhere in
  // the page.
  EXPECT_EQ(html.find("<style"), std::string::npos);
  EXPECT_EQ(html.find("style="), std::string::npos);
  EXPECT_EQ(html.find("http:"), std::string::npos);
  EXPECT_EQ(html.find("https:"), std::string::npos);

  // What each file names: the page its script, style sheets and icon; the style sheet its
  // drawings and font faces.
  struct Named {
    std::string name;
    std::string by;
  };
  std::vector<Named> named;
  // Takes the text between each opening and the next closing. For CSS url(...) a quoted URL would
  // keep its quotes and match no ending below, so the style sheet has to write its URLs unquoted.
  const auto collect = [&](const std::string& text, const std::string& opening, const std::string& closing,
                           const std::string& by) {
    for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
      const std::size_t start = at + opening.size();
      named.push_back({text.substr(start, text.find(closing, start) - start), by});
    }
  };
  // Every src and href in the page is collected, so any link at all must name a file of one of the
  // kinds below.
  collect(html, "src=\"", "\"", "index.html");
  collect(html, "href=\"", "\"", "index.html");
  collect(get("panel.css").body(), "url(", ")", "panel.css");
  // The drawing of each page's tab, which the script shows beside the page's heading.
  std::ifstream wordsFile(VELKOR_PANEL_WORDS);
  // With exceptions off, a missing or broken file parses to a discarded value that is not an
  // object, and the ASSERT reports it.
  const nlohmann::json words = nlohmann::json::parse(wordsFile, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(words.is_object()) << VELKOR_PANEL_WORDS;
  // Every model names an icon for its status page, for its functions and for each settings page.
  // at() throws if one of these keys is missing, which fails the test.
  for (const auto& [model, pages] : words.at("models").items()) {
    named.push_back({pages.at("statusPage").at("icon"), model});
    named.push_back({pages.at("functions").at("icon"), model});
    for (const auto& settingPage : pages.at("pages")) named.push_back({settingPage.at("icon"), model});
  }
  // Guards against the collection silently finding almost nothing, for example after the markup
  // changes shape.
  EXPECT_GE(named.size(), 10u);
  struct Kind {
    std::string_view ending;
    const char* contentType;
  };
  const Kind kinds[] = {{".js", "text/javascript; charset=utf-8"},
                        {".css", "text/css; charset=utf-8"},
                        {".svg", "image/svg+xml"},
                        {".woff2", "font/woff2"}};
  // Each named file must end in a known kind and be served 200 with that kind's type, a non-empty
  // body and the safe headers. The ASSERT stops at the first unknown ending.
  for (const Named& file : named) {
    const std::string what = file.name + " named by " + file.by;
    const auto kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& k) { return file.name.ends_with(k.ending); });
    ASSERT_NE(kind, std::end(kinds)) << what;
    const http::Response answer = get(file.name);
    EXPECT_EQ(answer.result_int(), 200u) << what;
    EXPECT_EQ(header(answer, bhttp::field::content_type), kind->contentType) << what;
    EXPECT_FALSE(answer.body().empty()) << what;
    expectSafe(answer, what);
  }
  // The colours are the window's palette, written by the build.
  const std::string colours = get("palette.css").body();
  // Each palette colour must appear as a custom property with two lowercase hex digits per
  // channel. For example, red 255, green 128, blue 0 gives "#ff8000".
  for (const palette::Rgb& colour : palette::rgb::all) {
    // A name too long for 64 bytes is cut short by snprintf, and the find then fails.
    char property[64];
    std::snprintf(property, sizeof property, "--%s: #%02x%02x%02x;", colour.name, colour.red, colour.green,
                  colour.blue);
    EXPECT_NE(colours.find(property), std::string::npos) << property;
  }
}

// What the facility view is told, and what its page may connect to: with no registry
// the node alone; with one, its Query API and its origin beside 'self', nothing more.
TEST(PanelSiteTest, TellsThePageTheRegistryInUseAndAllowsThatOriginOnly) {
  struct Case {
    std::optional<std::string> registry;
    const char* facility;
    std::string policy;
  };
  // With no registry, facility.json says null and the policy is unchanged. With one, the Query API
  // path v1.3 is appended to the origin, and that origin alone joins connect-src.
  const Case cases[] = {
      {std::nullopt, R"({"query":null})", std::string(kContentSecurityPolicy)},
      {"http://10.0.0.5:8010", R"({"query":"http://10.0.0.5:8010/x-nmos/query/v1.3/"})",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
       "connect-src 'self' http://10.0.0.5:8010; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
  };
  for (const Case& c : cases) {
    const std::string what = c.registry.value_or("no registry");
    // The site takes a function that gives the registry, here the case's value.
    const PanelSite site(kFiles, [&] { return c.registry; });
    const std::optional<http::Response> facility = site.answer(requestOf(bhttp::verb::get, "/panel/facility.json"));
    ASSERT_TRUE(facility) << what;
    EXPECT_EQ(facility->result_int(), 200u) << what;
    EXPECT_EQ(header(*facility, bhttp::field::content_type), "application/json") << what;
    EXPECT_EQ(header(*facility, bhttp::field::cache_control), "no-store") << what;
    EXPECT_EQ(facility->body(), c.facility) << what;
    // The page, the JSON and a 404 all carry the same policy.
    for (const char* target : {"/panel/", "/panel/facility.json", "/panel/missing.js"}) {
      const std::optional<http::Response> answer = site.answer(requestOf(bhttp::verb::get, target));
      ASSERT_TRUE(answer) << what << " " << target;
      EXPECT_EQ(header(*answer, "Content-Security-Policy"), c.policy) << what << " " << target;
    }
    // facility.json accepts no POST either.
    const std::optional<http::Response> post = site.answer(requestOf(bhttp::verb::post, "/panel/facility.json"));
    ASSERT_TRUE(post) << what;
    EXPECT_EQ(post->result_int(), 405u) << what;
  }
}

// Only a host a browser reaches by a URL, written as a URL writes it, is ever named; a
// host that would reach into the policy it is written in names no registry at all.
TEST(FacilityRegistryTest, NamesTheRegistryAsABrowserReachesItOrNotAtAll) {
  struct Case {
    const char* host;
    unsigned port;
    bool tls;
    std::optional<std::string> origin;
  };
  // IPv6 hosts are bracketed, and the port is always written, even 80 or 443. A zone index
  // ("%lo"), spaces, a semicolon, a leading hyphen, an empty host, port 0 or a port above 65535
  // give no origin.
  const Case cases[] = {
      {"10.0.0.5", 8010, false, "http://10.0.0.5:8010"},
      {"registry.example.com", 443, true, "https://registry.example.com:443"},
      {"2001:db8::5", 80, false, "http://[2001:db8::5]:80"},
      {"fe80::1%lo", 80, false, std::nullopt},
      {"registry.example.com; script-src *", 80, false, std::nullopt},
      {"registry example", 80, false, std::nullopt},
      {"-registry", 80, false, std::nullopt},
      {"", 80, false, std::nullopt},
      {"10.0.0.5", 0, false, std::nullopt},
      {"10.0.0.5", 70000, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(registryOrigin(c.host, c.port, c.tls), c.origin) << c.host << " " << c.port;
}

}  // namespace
}  // namespace velkor::node::panel

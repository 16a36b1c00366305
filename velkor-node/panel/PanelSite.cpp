#include "PanelSite.h"

#include <algorithm>
#include <array>
#include <boost/beast/http/field.hpp>
#include <cstdio>
#include <functional>
#include <string>

#include "AsciiCase.h"
#include "FacilityRegistry.h"
#include "SettingsFiles.h"

namespace velkor::node::panel {
namespace {

namespace bhttp = boost::beast::http;

constexpr std::string_view kIndexFile = "index.html";
constexpr std::string_view kHtmlType = "text/html";
constexpr const char* kPanelMethods = "GET, HEAD";
// Beast knows these fields by name only.
constexpr const char* kSecurityPolicyField = "Content-Security-Policy";
constexpr const char* kTypeOptionsField = "X-Content-Type-Options";
constexpr const char* kReferrerPolicyField = "Referrer-Policy";
constexpr const char* kNoSniff = "nosniff";
constexpr const char* kNoReferrer = "no-referrer";
// The files change with the node: a browser asks again each time rather than keep an old
// page, naming the file's tag, and a file it holds already is not sent again (the font
// alone is most of what the page loads).
constexpr const char* kRevalidate = "no-cache";
constexpr std::string_view kAnyTag = "*";
constexpr std::string_view kWeakTag = "W/";
// The registry in use changes with the node's registration: never kept.
constexpr const char* kNeverKept = "no-store";
constexpr const char* kJsonType = "application/json";
constexpr std::string_view kConnectSelf = "connect-src 'self'";
constexpr std::string_view kWhitespace = " \t";

struct FileType {
  std::string_view extension;
  const char* contentType;
};
constexpr std::array<FileType, 6> kFileTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".woff2", "font/woff2"},
}};
constexpr const char* kUnknownType = "application/octet-stream";

const char* contentTypeOf(std::string_view name) {
  for (const FileType& type : kFileTypes)
    if (name.ends_with(type.extension)) return type.contentType;
  return kUnknownType;
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// A weight of zero ("q=0", "q=0.000") refuses the media range it follows.
bool refusedByWeight(std::string_view parameters) {
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = trim(parameters.substr(0, semicolon));
    if (startsWithIgnoringCase(parameter, "q=")) {
      const std::string_view weight = parameter.substr(2);
      return !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos;
    }
    if (semicolon == std::string_view::npos) break;
    parameters.remove_prefix(semicolon + 1);
  }
  return false;
}

// Every answer of the panel's carries these: a page or a refusal, nothing is sniffed,
// framed or run but what the node sends as script.
void secure(http::Response& response, const std::optional<std::string>& registry = std::nullopt,
            const std::optional<std::string>& signIn = std::nullopt) {
  response.set(kSecurityPolicyField, contentSecurityPolicy(registry, signIn));
  response.set(kTypeOptionsField, kNoSniff);
  response.set(kReferrerPolicyField, kNoReferrer);
}

// A file's tag: the same for the same bytes, as long as the node is built the same.
std::string entityTagOf(std::string_view body) {
  char tag[24];
  std::snprintf(tag, sizeof tag, "\"%016zx\"", std::hash<std::string_view>{}(body));
  return tag;
}

// Whether an If-None-Match header names the tag: among its tags, weak or strong, or "*".
bool namesTag(std::string_view tags, std::string_view tag) {
  while (!tags.empty()) {
    const std::size_t comma = tags.find(',');
    std::string_view named = trim(tags.substr(0, comma));
    if (named.starts_with(kWeakTag)) named.remove_prefix(kWeakTag.size());
    if (named == kAnyTag || named == tag) return true;
    if (comma == std::string_view::npos) break;
    tags.remove_prefix(comma + 1);
  }
  return false;
}

http::Response redirect(bhttp::status status, std::string_view to) {
  http::Response response{status, 11};
  response.set(bhttp::field::location, std::string(to));
  secure(response);
  return response;
}

bool isRead(const http::Request& request) {
  return request.method() == bhttp::verb::get || request.method() == bhttp::verb::head;
}

}  // namespace

std::string contentSecurityPolicy(const std::optional<std::string>& registryOrigin,
                                  const std::optional<std::string>& signInOrigin) {
  std::string policy(kContentSecurityPolicy);
  std::string added;
  if (registryOrigin) added += " " + *registryOrigin;
  if (signInOrigin && signInOrigin != registryOrigin) added += " " + *signInOrigin;
  policy.insert(policy.find(kConnectSelf) + kConnectSelf.size(), added);
  return policy;
}

bool acceptsHtml(std::string_view accept) {
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    const std::string_view range = accept.substr(0, comma);
    const std::size_t semicolon = range.find(';');
    if (equalsIgnoringCase(trim(range.substr(0, semicolon)), kHtmlType))
      return semicolon == std::string_view::npos || !refusedByWeight(range.substr(semicolon + 1));
    if (comma == std::string_view::npos) break;
    accept.remove_prefix(comma + 1);
  }
  return false;
}

std::optional<http::Response> PanelSite::answer(const http::Request& request) const {
  std::string_view path(request.target().data(), request.target().size());
  path = path.substr(0, path.find_first_of("?#"));

  if (path == "/") {
    const auto accept = request.find(bhttp::field::accept);
    if (!isRead(request) || accept == request.end() ||
        !acceptsHtml(std::string_view(accept->value().data(), accept->value().size())))
      return std::nullopt;
    http::Response response = redirect(bhttp::status::see_other, kPanelPath);
    // The same path answers JSON to others: a cache must keep the two apart.
    response.set(bhttp::field::vary, "Accept");
    return response;
  }
  const std::string_view bare = kPanelPath.substr(0, kPanelPath.size() - 1);
  if (path == bare) return redirect(bhttp::status::moved_permanently, kPanelPath);
  if (!path.starts_with(kPanelPath)) return std::nullopt;
  // The settings files' conversions touch no converter and keep nothing: like the files,
  // no token.
  if (std::optional<http::Response> converted = settingsFileAnswer(request)) {
    secure(*converted);
    return converted;
  }

  std::string_view name = path.substr(kPanelPath.size());
  if (name.empty()) name = kIndexFile;
  // The page and what it is told of the registry are asked of one registration state.
  const std::optional<std::string> registry = registry_ ? registry_() : std::nullopt;
  // And the page and what it is told of its sign-in of one server.
  const SignIn signIn = signIn_ ? signIn_() : SignIn{};
  const std::optional<std::string> signInOrigin =
      signIn.required && signIn.server ? std::optional(signIn.server->origin) : std::nullopt;
  const bool facility = name == kFacilityFile;
  const bool signInFile = name == kSignInFile;
  const auto file = std::find_if(files_.begin(), files_.end(), [&](const PanelFile& f) { return f.name == name; });
  http::Response response = !facility && !signInFile && file == files_.end()
                                ? http::errorResponse(404, "no such file of the panel")
                            : !isRead(request) ? http::errorResponse(405, "the panel's files are only read")
                                               : http::Response{bhttp::status::ok, 11};
  if (response.result() == bhttp::status::ok && facility) {
    response.set(bhttp::field::content_type, kJsonType);
    response.set(bhttp::field::cache_control, kNeverKept);
    response.body() = facilityAnswer(registry);
  } else if (response.result() == bhttp::status::ok && signInFile) {
    response.set(bhttp::field::content_type, kJsonType);
    response.set(bhttp::field::cache_control, kNeverKept);
    response.body() = signInAnswer(signIn);
  } else if (response.result() == bhttp::status::ok) {
    response.set(bhttp::field::content_type, contentTypeOf(file->name));
    response.set(bhttp::field::cache_control, kRevalidate);
    const std::string tag = entityTagOf(file->body);
    response.set(bhttp::field::etag, tag);
    const auto held = request.find(bhttp::field::if_none_match);
    if (held != request.end() && namesTag(std::string_view(held->value().data(), held->value().size()), tag))
      response.result(bhttp::status::not_modified);
    else
      response.body() = std::string(file->body);
  } else if (response.result() == bhttp::status::method_not_allowed) {
    response.set(bhttp::field::allow, kPanelMethods);
  }
  secure(response, registry, signInOrigin);
  return response;
}

}  // namespace velkor::node::panel

/*
 * Routes each Node API request by its path segments to a JSON document. That document is a fixed
 * listing of the next level, an empty collection, or what the resource store gives for self, for
 * devices, or for one device by id. OPTIONS is answered before any lookup, and an unknown path
 * gets 404. A known path asked with a method other than GET or HEAD gets 405 with Found's methods
 * as Allow, and every other request gets the document as compact JSON with 200.
 */
#include "NodeApi.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velkor::node {
namespace {

namespace bhttp = boost::beast::http;

// The same list serves as the pre-flight's allowed methods and as a 405's Allow header, so the two
// always agree.
constexpr const char* kReadMethods = "GET, HEAD, OPTIONS";
// The collections a node without media has, all empty here.
constexpr std::array<std::string_view, 4> kEmptyCollections{"sources", "flows", "senders", "receivers"};

// What a path names: a JSON document to read.
struct Found {
  nlohmann::json document;
  const char* methods = kReadMethods;
};

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    // Empty segments are skipped, so "/x-nmos//node/" and "x-nmos/node" give the same parts.
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

http::Response jsonResponse(bhttp::status status, const nlohmann::json& body) {
  http::Response response{status, 11};
  response.set(bhttp::field::content_type, "application/json");
  response.set(bhttp::field::access_control_allow_origin, "*");
  // The output is compact and keeps non-ASCII as UTF-8. The replace handler substitutes invalid
  // UTF-8 instead of letting dump throw.
  response.body() = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

// A CORS pre-flight, answered before the path is looked at: the same for every path,
// so that no client learns without a token which ids exist.
http::Response preflightResponse(const http::Request& request) {
  http::Response response{bhttp::status::ok, 11};
  response.set(bhttp::field::access_control_allow_origin, "*");
  response.set(bhttp::field::access_control_allow_methods, kReadMethods);
  // The client's Access-Control-Request-Headers are appended as sent, so whatever it asks to send
  // is allowed.
  std::string headers = "Content-Type, Accept, Authorization";
  if (auto asked = request.find(bhttp::field::access_control_request_headers); asked != request.end()) {
    headers += ", ";
    headers.append(asked->value().data(), asked->value().size());
  }
  response.set(bhttp::field::access_control_allow_headers, headers);
  // A browser may reuse this pre-flight answer for 3600 seconds.
  response.set(bhttp::field::access_control_max_age, "3600");
  return response;
}

}  // namespace

http::Response NodeApi::handle(const http::Request& request) const {
  if (request.method() == bhttp::verb::options) return preflightResponse(request);
  const auto raw = request.target();
  std::string_view target(raw.data(), raw.size());
  // The query and fragment are cut before splitting, so "/x-nmos?x=1" gives the single part
  // x-nmos.
  target = target.substr(0, target.find_first_of("?#"));
  const std::vector<std::string_view> parts = segments(target);

  std::optional<Found> found;
  // All segments must match in number and order, so an extra trailing segment is a miss.
  const auto is = [&](std::initializer_list<std::string_view> expected) {
    return parts.size() == expected.size() && std::equal(parts.begin(), parts.end(), expected.begin());
  };
  if (parts.empty()) {
    found = Found{nlohmann::json{"x-nmos/"}};
  } else if (is({"x-nmos"})) {
    found = Found{nlohmann::json{"node/"}};
  } else if (is({"x-nmos", "node"})) {
    found = Found{nlohmann::json{"v1.3/"}};
  } else if (is({"x-nmos", "node", "v1.3"})) {
    found = Found{nlohmann::json{"self/", "sources/", "flows/", "devices/", "senders/", "receivers/"}};
  } else if (parts.size() >= 4 && parts[0] == "x-nmos" && parts[1] == "node" && parts[2] == "v1.3") {
    const std::string_view collection = parts[3];
    if (parts.size() == 4 && collection == "self") {
      found = Found{store_.self()};
    } else if (parts.size() == 4 && collection == "devices") {
      found = Found{store_.devices()};
    } else if (parts.size() == 5 && collection == "devices") {
      // "/x-nmos/node/v1.3/devices/abc" looks up "abc". An id the store does not know leaves found
      // empty, which leads to 404.
      if (const nlohmann::json* device = store_.device(std::string(parts[4]))) found = Found{*device};
    } else if (parts.size() == 4 &&
               std::find(kEmptyCollections.begin(), kEmptyCollections.end(), collection) != kEmptyCollections.end()) {
      found = Found{nlohmann::json::array()};
    }
  }

  // The lookup comes before the method check, so a POST to an unknown path gets 404 and not 405.
  if (!found) return http::errorResponse(404, "no such resource");

  const bhttp::verb method = request.method();
  if (method != bhttp::verb::get && method != bhttp::verb::head) {
    http::Response response = http::errorResponse(405, "method not allowed here");
    response.set(bhttp::field::allow, found->methods);
    return response;
  }
  // HEAD too: the server sends its header alone, with the length GET's body has.
  return jsonResponse(bhttp::status::ok, found->document);
}

}  // namespace velkor::node

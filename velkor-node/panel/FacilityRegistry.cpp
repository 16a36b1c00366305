#include "FacilityRegistry.h"

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

namespace velkor::node::panel {
namespace {

constexpr unsigned kHighestPort = 65535;
constexpr std::size_t kLongestDnsName = 253;
constexpr std::string_view kDnsNameCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";

bool isDnsName(std::string_view host) {
  return !host.empty() && host.size() <= kLongestDnsName && host.front() != '-' && host.front() != '.' &&
         host.find_first_not_of(kDnsNameCharacters) == std::string_view::npos;
}

// The host as a URL carries it, or empty when no URL can.
std::string urlHost(std::string_view host) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(std::string(host), error);
  if (error) return isDnsName(host) ? std::string(host) : std::string();
  if (address.is_v4()) return address.to_string();
  // A browser takes no zone in a URL: an address of one link is not reachable from it.
  if (address.to_v6().scope_id() != 0) return {};
  return "[" + address.to_string() + "]";
}

}  // namespace

std::optional<std::string> registryOrigin(std::string_view host, unsigned port, bool tls) {
  const std::string shown = urlHost(host);
  if (shown.empty() || port == 0 || port > kHighestPort) return std::nullopt;
  return std::string(tls ? "https://" : "http://") + shown + ":" + std::to_string(port);
}

std::string facilityAnswer(const std::optional<std::string>& origin) {
  nlohmann::json answer{{"query", nullptr}};
  if (origin) answer["query"] = *origin + std::string(kQueryApiPath);
  return answer.dump();
}

}  // namespace velkor::node::panel

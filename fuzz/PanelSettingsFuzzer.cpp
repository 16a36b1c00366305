// Any request a browser may send the panel's settings file conversions: the first byte
// chooses the model, write or read, and whether a file name follows (up to a line end,
// as the query's raw value); the rest is the body. Every answer is a file, the values of
// one, or a JSON refusal; values read write a file that reads back as the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "SettingsFiles.h"

namespace {

namespace bhttp = boost::beast::http;
using namespace velkor::node;

http::Response post(const std::string& target, std::string body) {
  http::Request request{bhttp::verb::post, target, 11};
  request.body() = std::move(body);
  request.prepare_payload();
  const auto answer = panel::settingsFileAnswer(request);
  if (!answer) std::abort();  // every path below the conversions' is answered
  return *answer;
}

nlohmann::json jsonOf(const http::Response& answer) {
  const auto parsed = nlohmann::json::parse(answer.body(), nullptr, false);
  if (!parsed.is_object()) std::abort();
  return parsed;
}

// Values as a write takes them: what a read gave, without what only a read tells.
nlohmann::json written(nlohmann::json values) {
  values.erase("missing");
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string model = data[0] & 1 ? "TQ6630" : "TQ4410";
  const bool write = data[0] & 2;
  std::string target = panel::kSettingsPath.data() + model + (write ? "/write" : "/read");
  if (data[0] & 4) {
    const std::size_t end = input.find('\n');
    target += "?name=" + std::string(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }

  const http::Response answer = post(target, std::string(input));
  if (answer.result_int() != 200) {
    if (!jsonOf(answer)["error"].is_string()) std::abort();
    return 0;
  }
  const std::string read = panel::kSettingsPath.data() + model + "/read";
  if (write) {
    if (post(read, answer.body()).result_int() != 200) std::abort();
    return 0;
  }
  const nlohmann::json values = jsonOf(answer);
  const http::Response file = post(panel::kSettingsPath.data() + model + "/write", written(values).dump());
  if (file.result_int() != 200) std::abort();
  if (written(jsonOf(post(read, file.body()))) != written(values)) std::abort();
  return 0;
}

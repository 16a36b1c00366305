#include "SettingsFiles.h"

#include <algorithm>
#include <array>
#include <boost/beast/http/field.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SettingsProperties.h"
#include "Url.h"
#include "UserSettings.h"

namespace velkor::node::panel {
namespace {

namespace bhttp = boost::beast::http;
using nlohmann::json;

constexpr std::string_view kWriteAction = "/write";
constexpr std::string_view kReadAction = "/read";
constexpr const char* kSettingsMethods = "POST";
constexpr const char* kJsonType = "application/json";
// The file as the window writes it: 8-bit text.
constexpr const char* kFileType = "application/octet-stream";
constexpr const char* kNeverKept = "no-store";
// The name of the file the operator picked, for the refusal to name it as the window does.
constexpr std::string_view kNameParameter = "name";
constexpr std::size_t kNameLimit = 255;
constexpr int kByteLast = 255;

// One model's settings file as settings/ writes and reads it, and where a write and a
// read find the block the file's items belong to.
struct FileModel {
  const char* word;
  const char* fileName;
  std::uint8_t DeviceRecord::*applyMode;
  std::uint8_t* (*chosenBlock)(DeviceRecord&);
  std::string (*text)(const DeviceRecord&);
  SettingsRead (*read)(DeviceRecord&, const FileRead&, const std::filesystem::path&);
};

const std::array<FileModel, 2>& fileModels() {
  static const std::array<FileModel, 2> models{{
      {kSettingsTQ4410.word, kSettingsFileTQ4410, kSettingsTQ4410.applyMode,
       [](DeviceRecord& record) { return blockBytes(chosenBlock(record, kSettingsTQ4410)); }, settingsTextA,
       readSettingsContentA},
      {kSettingsTQ6630.word, kSettingsFileTQ6630, kSettingsTQ6630.applyMode,
       [](DeviceRecord& record) { return blockBytes(chosenBlock(record, kSettingsTQ6630)); }, settingsTextB,
       readSettingsContentB},
  }};
  return models;
}

// A byte of the JSON: a whole number 0..255, or nothing.
std::optional<std::uint8_t> byteOf(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  const auto number = value.get<std::int64_t>();
  if (number < 0 || number > kByteLast) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

// The name the query gives, percent-decoded; the model's own file name when there is
// none, or none that decodes within the bound.
std::filesystem::path fileNameOf(std::string_view target, const FileModel& model) {
  const std::vector<std::string_view> names = http::queryValues(target, kNameParameter);
  if (names.empty() || names.front().size() > kNameLimit * 3) return model.fileName;
  const std::optional<std::string> name = http::formDecoded(names.front());
  // A name that is no plain file name would read as a path in the sentence.
  if (!name || name->empty() || name->size() > kNameLimit ||
      name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    return model.fileName;
  return *name;
}

http::Response refusal(unsigned status, const std::string& why) { return http::errorResponse(status, why); }

// The page's values into the block the mode chooses, and the file the window would write.
http::Response writeFile(const FileModel& model, const std::string& body) {
  if (body.size() > kSettingsJsonLimit)
    return refusal(413, "the values are larger than " + std::to_string(kSettingsJsonLimit) + " bytes, which no page sends");
  const json values = json::parse(body, nullptr, false);
  if (!values.is_object()) return refusal(400, "the values are no JSON object");
  const auto mode = values.contains("mode") ? byteOf(values["mode"]) : std::nullopt;
  if (!mode) return refusal(400, "the values need the apply mode, a number 0..255");
  const json& settings = values.contains("settings") ? values["settings"] : json();
  const json& kept = values.contains("kept") ? values["kept"] : json::object();
  if (!settings.is_object() || !kept.is_object()) return refusal(400, "the settings and the kept items are JSON objects");

  DeviceRecord record;
  record.*model.applyMode = *mode;
  std::uint8_t* block = model.chosenBlock(record);
  for (const ItemProperty& property : itemProperties(model.word)) {
    const SettingsItem& item = *property.item;
    const std::string key = property.key();
    // An item no property holds is the page's to keep; the window's own is 0 until set.
    const json& given = key.empty() ? kept : settings;
    const std::string name = key.empty() ? std::to_string(item.offset) : key;
    if (!given.contains(name)) {
      if (key.empty()) continue;
      return refusal(400, "the values lack the setting " + key);
    }
    const auto value = byteOf(given[name]);
    if (!value) return refusal(400, "the value of " + name + " is no number 0..255");
    block[item.offset] = *value;
  }
  http::Response response{bhttp::status::ok, 11};
  response.set(bhttp::field::content_type, kFileType);
  response.set(bhttp::field::content_disposition, std::string("attachment; filename=\"") + model.fileName + "\"");
  response.set(bhttp::field::cache_control, kNeverKept);
  response.body() = model.text(record);
  return response;
}

// A file read as the window reads it, into a record of its own: the values land in the
// block of the file's mode, and the page puts them in its own.
http::Response readFile(const FileModel& model, const std::string& body, const std::filesystem::path& name) {
  const FileRead content = body.size() > kSettingsFileLimit ? FileRead{FileRead::Status::Refused, {}, limitProblem()}
                                                            : FileRead{FileRead::Status::Read, body, {}};
  DeviceRecord record;
  const SettingsRead read = model.read(record, content, name);
  if (!read.result.ok()) return refusal(422, read.result.message());
  const std::uint8_t* block = model.chosenBlock(record);

  json values = {{"mode", record.*model.applyMode}, {"settings", json::object()}, {"kept", json::object()},
                 {"missing", json::array()}};
  for (const ItemProperty& property : itemProperties(model.word)) {
    const std::size_t offset = property.item->offset;
    if (property.role)
      values["settings"][property.key()] = block[offset];
    else
      values["kept"][std::to_string(offset)] = block[offset];
  }
  for (const SettingsItem* item : read.missing)
    values["missing"].push_back(std::string(item->section) + "/" + item->key);
  http::Response response{bhttp::status::ok, 11};
  response.set(bhttp::field::content_type, kJsonType);
  response.set(bhttp::field::cache_control, kNeverKept);
  response.body() = values.dump();
  return response;
}

}  // namespace

std::optional<http::Response> settingsFileAnswer(const http::Request& request) {
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (!path.starts_with(kSettingsPath)) return std::nullopt;
  const std::string_view asked = path.substr(kSettingsPath.size());
  for (const FileModel& model : fileModels()) {
    const std::string_view word(model.word);
    if (!asked.starts_with(word)) continue;
    const std::string_view action = asked.substr(word.size());
    if (action != kWriteAction && action != kReadAction) break;
    if (request.method() != bhttp::verb::post) {
      http::Response response = refusal(405, "settings files are converted by POST only");
      response.set(bhttp::field::allow, kSettingsMethods);
      return response;
    }
    return action == kWriteAction ? writeFile(model, request.body()) : readFile(model, request.body(), fileNameOf(target, model));
  }
  return refusal(404, "no such settings file conversion: the panel writes and reads MODEL/write and MODEL/read");
}

}  // namespace velkor::node::panel

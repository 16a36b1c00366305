// The browser panel's settings files as the node converts them: a file the window's code
// wrote reads as the page's values and writes back byte for byte, for each model; a file
// that is not one (the other model's, empty, binary, too large) gets the window's
// refusal; what is not a conversion is refused with its status. The conversion is all
// there is: the site is made with no converter to reach.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "PanelSite.h"
#include "SettingsFiles.h"
#include "UserSettings.h"

namespace velkor::node::panel {
namespace {

namespace bhttp = boost::beast::http;
using nlohmann::json;

// Builds a site with no panel files for each call; only the conversion routes can answer.
// prepare_payload sets Content-Length from the body. If the site gives no answer, status 599 is
// returned, which no case expects.
http::Response ask(const std::string& target, const std::string& body, bhttp::verb method = bhttp::verb::post) {
  const PanelSite site(std::span<const PanelFile>{});
  http::Request request{method, target, 11};
  request.body() = body;
  request.prepare_payload();
  const std::optional<http::Response> answer = site.answer(request);
  return answer ? *answer : http::errorResponse(599, "the site did not answer");
}

// Files as the window writes them, from records with settings of every kind: lists,
// margins, overlay item flags, and Manual Apply's held block.
std::string windowFileA() {
  DeviceRecord record;
  record.applyModeA = kManualApply;
  // In the cases below, these read back as output:3p1 7, output:3p2 2, audio:3p1 3, overlay:3p2 15
  // and overlay:3p3 40.
  record.pendingA.outputFormat = 7;
  record.pendingA.hdmiColorSpace = 2;
  record.pendingA.deembedPair = 3;
  record.pendingA.verticalMargin = 15;
  record.pendingA.horizontalMargin = 40;
  // The only overlay item set; among the kept values checked below, only "17" is 1.
  record.pendingA.overlayItems[2] = 1;
  record.statusA.outputFormat = 1;  // not the chosen block: not in the file
  return settingsTextA(record);
}
std::string windowFileB() {
  DeviceRecord record;
  // The record keeps the default apply mode, read back as kAutoApply, and these statusB values
  // read back as output:3p1 9, output:3p3 2, overlay:3p1 1, overlay:3p3 25, overlay:3p4 3 and
  // overlay:3p5 1.
  record.statusB.outputFormat = 9;
  record.statusB.audioSource = 2;
  record.statusB.overlaysEnable = 1;
  record.statusB.horizontalMargin = 25;
  record.statusB.mirrorImage = 3;
  record.statusB.screenFreeze = 1;
  return settingsTextB(record);
}

// Prepends the little-endian byte-order mark and widens each byte to two, low byte first. For
// example, "A=1" becomes FF FE 41 00 3D 00 31 00. This is right only for ASCII input.
std::string utf16WithMark(const std::string& ascii) {
  std::string wide = "\xFF\xFE";
  for (const char c : ascii) wide += {c, '\0'};
  return wide;
}

TEST(SettingsFilesTest, AWindowsFileReadsAsThePagesValuesAndWritesBackTheSame) {
  const struct {
    const char* model;
    std::string file;
    json settings;  // some of the values the file holds, by the page's names for them
    json kept;
  } cases[] = {
      {"TQ4410", windowFileA(),
       {{"output:3p1", 7}, {"output:3p2", 2}, {"output:3p3", 0}, {"audio:3p1", 3}, {"overlay:3p2", 15},
        {"overlay:3p3", 40}},
       {{"15", 0}, {"17", 1}, {"20", 0}}},
      {"TQ6630", windowFileB(),
       {{"output:3p1", 9}, {"output:3p3", 2}, {"overlay:3p1", 1}, {"overlay:3p3", 25}, {"overlay:3p4", 3},
        {"overlay:3p5", 1}},
       json::object()},
  };
  for (const auto& c : cases) {
    const std::string model = c.model;
    const http::Response read = ask("/panel/settings/" + model + "/read", c.file);
    ASSERT_EQ(read.result_int(), 200u) << model << ": " << read.body();
    const json values = json::parse(read.body());
    EXPECT_EQ(values["mode"], model == "TQ4410" ? kManualApply : kAutoApply) << model;
    // Each model's page has eight settings, whether or not the file held them.
    EXPECT_EQ(values["settings"].size(), 8u) << model;
    for (const auto& [key, value] : c.settings.items()) EXPECT_EQ(values["settings"][key], value) << model << " " << key;
    for (const auto& [key, value] : c.kept.items()) EXPECT_EQ(values["kept"][key], value) << model << " " << key;
    // Only TQ4410's file carries kept values (six of them); TQ6630's carries none.
    EXPECT_EQ(values["kept"].size(), model == "TQ4410" ? 6u : 0u) << model;
    EXPECT_TRUE(values["missing"].empty()) << model;

    // The JSON that was read is sent back unchanged, and the written file must equal the window's
    // bytes exactly, line endings included.
    const http::Response written = ask("/panel/settings/" + model + "/write", values.dump());
    ASSERT_EQ(written.result_int(), 200u) << model << ": " << written.body();
    EXPECT_EQ(written.body(), c.file) << model;
    // The same file read from UTF-16, as Windows' Notepad may leave it.
    const http::Response wide = ask("/panel/settings/" + model + "/read", utf16WithMark(c.file));
    ASSERT_EQ(wide.result_int(), 200u) << model << ": " << wide.body();
    // The UTF-16 copy must read to exactly the same JSON as the 8-bit file.
    EXPECT_EQ(json::parse(wide.body()), values) << model;
  }

  // A partial file reads what it has; the rest is 0, and named.
  const http::Response partial =
      ask("/panel/settings/TQ6630/read", "[Page_Scale/Output]\r\nOutput Format=4\r\n[Page_Func]\r\nConfiguration=1\r\n");
  ASSERT_EQ(partial.result_int(), 200u) << partial.body();
  const json values = json::parse(partial.body());
  EXPECT_EQ(values["settings"]["output:3p1"], 4);
  EXPECT_EQ(values["settings"]["overlay:3p2"], 0);
  EXPECT_EQ(values["mode"], 1);
  EXPECT_EQ(values["missing"].size(), 7u);
  EXPECT_EQ(values["missing"][0], "Page_Scale/Output/Output Source From");
}

TEST(SettingsFilesTest, RefusesWhatIsNoConversionWithItsStatusAndTheWindowsWords) {
  json good = json::parse(ask("/panel/settings/TQ6630/read", windowFileB()).body());
  json lacking = good;
  lacking["settings"].erase("overlay:3p5");
  // 256 is one past the largest byte value.
  json outOfRange = good;
  outOfRange["settings"]["output:3p1"] = 256;
  // File contents that are not a settings file get 422; bad values get 400; oversized values get
  // 413; a method other than POST gets 405; an unknown model or action gets 404. Without a usable
  // name parameter (a path, a broken escape, or only "filename"), the message uses the model's
  // default file name. Of two name parameters the first wins, with %20 and + decoded to spaces.
  const struct {
    const char* name;
    std::string target;
    std::string body;
    bhttp::verb method;
    unsigned status;
    std::string error;
  } cases[] = {
      {"the other model's file", "/panel/settings/TQ4410/read?name=desk%20copy.ini", windowFileB(), bhttp::verb::post,
       422, "The file desk copy.ini is no TQ4410 settings file: it is a TQ6630 settings file."},
      {"an empty file", "/panel/settings/TQ4410/read", "", bhttp::verb::post, 422,
       "The file userSettings_tq4410.ini is no TQ4410 settings file: it holds none of its settings."},
      {"a binary file", "/panel/settings/TQ6630/read?name=a.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       bhttp::verb::post, 422,
       "The settings file a.png cannot be read: it holds a NUL character, which no settings file does."},
      {"a file past the limit", "/panel/settings/TQ6630/read", windowFileB() + std::string(kSettingsFileLimit, ';'),
       bhttp::verb::post, 422,
       "The settings file userSettings_tq6630.ini cannot be read: it is larger than 1 MiB, which no settings file is."},
      {"UTF-16 cut in a character", "/panel/settings/TQ6630/read", utf16WithMark(windowFileB()) + "x",
       bhttp::verb::post, 422,
       "The settings file userSettings_tq6630.ini cannot be read: it is UTF-16 text cut off in the middle of a "
       "character."},
      {"a name that is a path", "/panel/settings/TQ4410/read?name=..%2Fetc%2Fpasswd", "", bhttp::verb::post, 422,
       "The file userSettings_tq4410.ini is no TQ4410 settings file: it holds none of its settings."},
      {"a name cut in an escape, after a parameter of another name", "/panel/settings/TQ4410/read?filename=x&name=a%2",
       "", bhttp::verb::post, 422,
       "The file userSettings_tq4410.ini is no TQ4410 settings file: it holds none of its settings."},
      {"the first of two names, decoded", "/panel/settings/TQ4410/read?name=a+b.ini&name=c.ini", "", bhttp::verb::post,
       422, "The file a b.ini is no TQ4410 settings file: it holds none of its settings."},
      {"values that lack a setting", "/panel/settings/TQ6630/write", lacking.dump(), bhttp::verb::post, 400,
       "the values lack the setting overlay:3p5"},
      {"a value past a byte", "/panel/settings/TQ6630/write", outOfRange.dump(), bhttp::verb::post, 400,
       "the value of output:3p1 is no number 0..255"},
      {"values without a mode", "/panel/settings/TQ6630/write", R"({"settings":{}})", bhttp::verb::post, 400,
       "the values need the apply mode, a number 0..255"},
      {"values that are no JSON", "/panel/settings/TQ6630/write", "mode=1", bhttp::verb::post, 400,
       "the values are no JSON object"},
      {"values larger than any page sends", "/panel/settings/TQ6630/write", std::string(kSettingsJsonLimit + 1, ' '),
       bhttp::verb::post, 413, "the values are larger than 4096 bytes, which no page sends"},
      {"a read", "/panel/settings/TQ6630/read", "", bhttp::verb::get, 405, "settings files are converted by POST only"},
      {"a put", "/panel/settings/TQ4410/write", good.dump(), bhttp::verb::put, 405,
       "settings files are converted by POST only"},
      {"a model no converter is", "/panel/settings/TQ9999/read", windowFileB(), bhttp::verb::post, 404,
       "no such settings file conversion: the panel writes and reads MODEL/write and MODEL/read"},
      {"an action there is not", "/panel/settings/TQ6630/apply", windowFileB(), bhttp::verb::post, 404,
       "no such settings file conversion: the panel writes and reads MODEL/write and MODEL/read"},
  };
  for (const auto& c : cases) {
    const http::Response answer = ask(c.target, c.body, c.method);
    EXPECT_EQ(answer.result_int(), c.status) << c.name;
    // Parsed without exceptions, so a body that is not JSON fails the is_object assertion for that
    // case instead of aborting the test.
    const json error = json::parse(answer.body(), nullptr, false);
    ASSERT_TRUE(error.is_object()) << c.name;
    EXPECT_EQ(error["error"], c.error) << c.name;
    EXPECT_EQ(answer[bhttp::field::content_type], "application/json") << c.name;
    EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff") << c.name;
    // Only a 405 answer must say which method is allowed.
    if (c.status == 405) {
      EXPECT_EQ(answer[bhttp::field::allow], "POST") << c.name;
    }
  }
}

}  // namespace
}  // namespace velkor::node::panel

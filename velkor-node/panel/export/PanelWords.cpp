// Writes the words the browser panel shows, taken from the tables the window and the
// node show them from, so that none is typed a second time: the status pages' labels
// and texts, the setting pages' titles and labels and the function page's words
// (words/), with the settings, property ids and list words of the node's control model.
//
//   velkor-panel-words OUTPUT.json
//
// A status field's text follows from bytes of the converter's status block. Which bytes,
// is found by trying each: a field that follows the firmware bytes is shown from the
// device manager's revision, one that follows a byte no setting holds (the input's
// format) from the status monitor's word, and any other from the settings it follows,
// as a table over their codes. The setting pages' settings are found by their byte too.
//
// Each control the page draws carries its name for a screen reader, the window's name for
// it: its label spelt right, a radio button named by its word, a button by its caption.
// Each page carries the drawing of its tab in the window, shown beside its heading, and
// the letters the window writes inside it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "ClassCatalogue.h"
#include "ControlNames.h"
#include "DeviceRecord.h"
#include "ModelTable.h"
#include "PageIcons.h"
#include "PageLabels.h"
#include "SettingsProperties.h"
#include "SettingLists.h"
#include "StatusBlocks.h"
#include "StatusFields.h"
#include "StatusTexts.h"
#include "UserSettings.h"

namespace {

using nlohmann::json;
using namespace velkor;
using node::control::ConverterTable;
using node::control::SettingRow;

using Block = std::vector<std::uint8_t>;
using StatusTexts = std::function<std::vector<std::string>(const Block&)>;

template <typename StatusBlock>
StatusTexts textsOf(std::vector<std::string> (*texts)(const StatusBlock&)) {
  return [texts](const Block& bytes) {
    StatusBlock block{};
    std::memcpy(&block, bytes.data(), sizeof block);
    return texts(block);
  };
}

struct SettingPage {
  const char* title;
  std::span<const page_labels::SettingLabel> labels;
  const char* icon;                   // the drawing of the page's tab in the window
  const char* iconLetters = nullptr;  // what the window writes inside it, if anything
};

const SettingPage kPagesA[] = {
    {page_labels::kOutputTitle, page_labels::kOutputPageA, page_icons::Output},
    {page_labels::kAudioTitle, page_labels::kAudioPageA, page_icons::Audio},
    {page_labels::kOverlayTitle, page_labels::kOverlayPageA, page_icons::Overlay, page_icons::OverlayLetters},
};
const SettingPage kPagesB[] = {
    {page_labels::kOutputTitle, page_labels::kOutputPageB, page_icons::Output},
    {page_labels::kOverlayTitle, page_labels::kOverlayPageB, page_icons::Overlay, page_icons::OverlayLetters},
};

struct ModelWords {
  const char* word;
  const char* productName;
  const char* settingsFile;
  std::span<const status_text::StatusField> fields;
  StatusTexts texts;
  std::span<const SettingPage> pages;
};

const ModelWords kModels[] = {
    {"TQ4410", status_text::kProductNameA, kSettingsFileTQ4410, status_text::kStatusFieldsA,
     textsOf<StatusBlockA>(status_text::statusTextsA), kPagesA},
    {"TQ6630", status_text::kProductNameB, kSettingsFileTQ6630, status_text::kStatusFieldsB,
     textsOf<StatusBlockB>(status_text::statusTextsB), kPagesB},
};

constexpr int kLastCode = 255;

struct Setting {
  const char* role;
  int index;  // the property's index at the pages' level
  const SettingRow* row;
};

std::vector<Setting> settingsOf(const ConverterTable& table) {
  std::vector<Setting> settings;
  for (const auto& page : table.pages) {
    int index = 0;
    for (const SettingRow& row : page.settings) settings.push_back({page.role, ++index, &row});
  }
  return settings;
}

// Where a controller finds a setting: its page's role and the property's id there.
json propertyOf(const Setting& setting) {
  return {{"role", setting.role}, {"level", node::control::kPageSettingLevel}, {"index", setting.index}};
}

// The bytes of the block a field's text follows.
std::vector<std::size_t> bytesFollowed(const ModelWords& model, const ConverterTable& table, std::size_t text) {
  const Block zero(table.blockSize, 0);
  const std::string baseline = model.texts(zero).at(text);
  std::vector<std::size_t> followed;
  for (std::size_t offset = 0; offset < table.blockSize; ++offset) {
    Block block = zero;
    for (int code = 1; code <= kLastCode; ++code) {
      block[offset] = static_cast<std::uint8_t>(code);
      if (model.texts(block).at(text) != baseline) {
        followed.push_back(offset);
        break;
      }
    }
  }
  return followed;
}

std::size_t codesOf(const SettingRow& row) { return row.list ? row.list->words.size() : lists::kMarginMaximum + 1u; }

// A field that follows settings only: its text for every combination of their codes,
// keyed "CODE,CODE" in the order the settings are named; "otherwise" for codes past the
// lists.
json settingsSource(const ModelWords& model, const ConverterTable& table, std::size_t text,
                    const std::vector<const Setting*>& followed) {
  json settings = json::array();
  for (const Setting* setting : followed) settings.push_back(propertyOf(*setting));
  json texts = json::object();
  std::vector<std::size_t> codes(followed.size(), 0);
  for (;;) {
    Block block(table.blockSize, 0);
    std::string key;
    for (std::size_t i = 0; i < followed.size(); ++i) {
      block[followed[i]->row->offset] = static_cast<std::uint8_t>(codes[i]);
      key += (i ? "," : "") + std::to_string(codes[i]);
    }
    texts[key] = model.texts(block).at(text);
    std::size_t i = 0;
    while (i < followed.size() && ++codes[i] == codesOf(*followed[i]->row)) codes[i++] = 0;
    if (i == followed.size()) break;
  }
  Block past(table.blockSize, 0);
  for (const Setting* setting : followed) past[setting->row->offset] = kLastCode;
  return {{"kind", "settings"}, {"settings", settings}, {"texts", texts}, {"otherwise", model.texts(past).at(text)}};
}

json statusPage(const ModelWords& model, const ConverterTable& table) {
  const std::vector<Setting> settings = settingsOf(table);
  json fields = json::array();
  for (const status_text::StatusField& field : model.fields) {
    json source;
    std::vector<const Setting*> followed;
    for (const std::size_t offset : bytesFollowed(model, table, field.text)) {
      if (offset == table.firmwareOffset || offset == table.firmwareOffset + 1) {
        source = {{"kind", "firmware"}};
        break;
      }
      const auto setting = std::find_if(settings.begin(), settings.end(),
                                        [&](const Setting& s) { return s.row->offset == offset; });
      if (setting == settings.end()) {
        source = {{"kind", "input"}};
        break;
      }
      followed.push_back(&*setting);
    }
    if (source.is_null()) source = settingsSource(model, table, field.text, followed);
    fields.push_back({{"label", field.label}, {"name", controlName(field.label)}, {"source", source}});
  }
  // The name's field shows the product's name for none or the model's word; it takes
  // what the converters keep: so many characters, never '#'.
  const json name = {{"label", status_text::kCustomNameLabel}, {"name", controlName(status_text::kCustomNameLabel)},
                     {"save", status_text::kSaveLabel},
                     {"productName", model.productName}, {"modelWord", model.word},
                     {"maxCharacters", velkor::kCustomNameLimit}, {"refused", "#"}};
  return {{"title", page_labels::kStatusTitle}, {"icon", page_icons::Status}, {"customName", name}, {"fields", fields}};
}

const Setting* settingAt(const std::vector<Setting>& settings, std::size_t offset) {
  const auto found =
      std::find_if(settings.begin(), settings.end(), [&](const Setting& s) { return s.row->offset == offset; });
  return found == settings.end() ? nullptr : &*found;
}

// A setting page as the window has it: each setting's label, the property it is, and
// how it is shown: a list with its words (for a list that follows another setting, its
// words for each of that setting's codes), radio buttons, or a margin in percent. Null
// when a label names no setting of the node's model.
json settingPage(const SettingPage& labels, const ConverterTable& table) {
  const std::vector<Setting> settings = settingsOf(table);
  json rows = json::array();
  for (const page_labels::SettingLabel& label : labels.labels) {
    const Setting* setting = settingAt(settings, label.offset);
    if (!setting || (label.buttons && !setting->row->list)) return nullptr;
    json row = {{"label", label.label}, {"name", controlName(label.label)}, {"setting", propertyOf(*setting)}};
    if (label.group) row["group"] = label.group;
    if (!setting->row->list) {
      row["kind"] = "margin";
      row["maximum"] = lists::kMarginMaximum;
      rows.push_back(row);
      continue;
    }
    row["kind"] = label.buttons ? "buttons" : "list";
    const auto& words = setting->row->list->words;
    row["words"] = std::vector<std::string>(words.begin(), words.end());
    if (label.buttons) {
      json names = json::array();
      for (const char* word : words) names.push_back(controlName(word));
      row["names"] = names;
    }
    if (label.wordsFollowing) {
      const Setting* followed = settingAt(settings, label.followedOffset);
      if (!followed) return nullptr;
      json byCode = json::object();
      for (std::size_t code = 0; code < codesOf(*followed->row); ++code) {
        const auto following = label.wordsFollowing(static_cast<std::uint8_t>(code));
        byCode[std::to_string(code)] = std::vector<std::string>(following.begin(), following.end());
      }
      row["following"] = {{"setting", propertyOf(*followed)}, {"words", byCode}};
    }
    rows.push_back(row);
  }
  json page = {{"title", labels.title}, {"icon", labels.icon}, {"rows", rows}};
  if (labels.iconLetters) page["iconLetters"] = labels.iconLetters;
  return page;
}

// The function page's apply mode, settings file and custom slots; the slots are the
// node's method. A file goes no larger than the window reads: the page sends one byte
// past it at most, for the refusal to be the window's.
json functionPage(const char* modelWord, const char* settingsFile) {
  // Every setting a settings file holds, with a control on the pages or not (the
  // TQ6630's screen freeze has none): a file's load and Load Defaults send them all.
  json fileSettings = json::array();
  for (const node::panel::ItemProperty& property : node::panel::itemProperties(modelWord))
    if (property.role)
      fileSettings.push_back(
          {{"role", property.role}, {"level", node::control::kPageSettingLevel}, {"index", property.index}});
  json slots = json::array();
  std::uint8_t slot = 0;
  for (const char* label : page_labels::kSaveCustomLabels) slots.push_back({{"label", label}, {"slot", ++slot}});
  return {{"title", page_labels::kFunctionsTitle},
          {"icon", page_icons::Function},
          {"modeGroup", page_labels::kApplyModeGroup},
          {"modeLabel", page_labels::kApplyModeLabel},
          {"modeName", controlName(page_labels::kApplyModeLabel)},
          {"modes", page_labels::kApplyModes},
          {"apply", page_labels::kApplyLabel},
          {"slotsGroup", page_labels::kSettingsFileGroup},
          {"slots", slots},
          {"saveSettings", page_labels::kSaveSettingsLabel},
          {"loadSettings", page_labels::kLoadSettingsLabel},
          {"loadDefaults", page_labels::kLoadDefaultsLabel},
          {"settingsFile", settingsFile},
          {"fileSettings", fileSettings},
          {"fileLimit", kSettingsFileLimit},
          {"storeCustom", {{"role", "customSlots"}, {"method", node::control::kStoreCustomMethod.toJson()}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor-panel-words OUTPUT.json\n");
    return 2;
  }
  json models = json::object();
  for (const ModelWords& model : kModels) {
    const auto tables = node::control::converterTables();
    const auto table = std::find_if(tables.begin(), tables.end(),
                                    [&](const ConverterTable& t) { return std::strcmp(t.word, model.word) == 0; });
    if (table == tables.end()) {
      std::fprintf(stderr, "velkor-panel-words: the node has no model %s\n", model.word);
      return 1;
    }
    json pages = json::array();
    for (const SettingPage& labels : model.pages) {
      json page = settingPage(labels, *table);
      if (page.is_null()) {
        std::fprintf(stderr, "velkor-panel-words: the %s page %s names a setting the node does not show so\n",
                     model.word, labels.title);
        return 1;
      }
      pages.push_back(std::move(page));
    }
    models[model.word] = {{"statusPage", statusPage(model, *table)}, {"pages", pages}, {"functions", functionPage(model.word, model.settingsFile)}};
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << json{{"models", models}}.dump() << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "velkor-panel-words: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

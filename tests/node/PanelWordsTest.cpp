// The words the browser panel is built with, as the build exported them: every page's
// title, labels and list words the tables in words/ and the node's control model hold,
// in their order, so that an edit to one table the export does not follow shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "DeviceRecord.h"
#include "ModelTable.h"
#include "PageLabels.h"
#include "StatusFields.h"
#include "UserSettings.h"

namespace velkor::node::control {
namespace {

using nlohmann::json;
using page_labels::SettingLabel;

// Reads the file named by VELKOR_PANEL_WORDS. With exceptions off, a missing file or bad JSON
// gives a discarded value instead of a throw, so the callers' is_object check reports it as a
// plain test failure.
json exported() {
  std::ifstream file(VELKOR_PANEL_WORDS);
  return json::parse(file, nullptr, /*allow_exceptions=*/false);
}

// One page as the export must show it: its title and the labels of its rows, in the order the rows
// must appear.
struct PageCase {
  const char* title;
  std::span<const SettingLabel> labels;
};

// word is matched both against a converter table's word and against the model's key under "models"
// in the export; productName is checked only by the status-page test.
struct ModelCase {
  const char* word;
  const char* productName;
  std::vector<PageCase> pages;
};

// Pages are compared by position, so the order here must match the export. TQ4410 has three pages,
// TQ6630 two.
const ModelCase kCases[] = {
    {"TQ4410",
     status_text::kProductNameA,
     {{page_labels::kOutputTitle, page_labels::kOutputPageA},
      {page_labels::kAudioTitle, page_labels::kAudioPageA},
      {page_labels::kOverlayTitle, page_labels::kOverlayPageA}}},
    {"TQ6630",
     status_text::kProductNameB,
     {{page_labels::kOutputTitle, page_labels::kOutputPageB},
      {page_labels::kOverlayTitle, page_labels::kOverlayPageB}}},
};

// Finds the first page whose role equals the setting's "role" and takes its 1-based "index". For
// example, index 1 gives settings[0]. An index of 0, an index past the page's size, or a role that
// no page has gives nullptr. A missing key makes at() throw, which gtest reports as a failure.
const SettingRow* rowAt(const ConverterTable& table, const json& setting) {
  for (const PageClass& page : table.pages)
    if (setting.at("role") == page.role) {
      const auto index = setting.at("index").get<std::size_t>();
      return index >= 1 && index <= page.settings.size() ? &page.settings[index - 1] : nullptr;
    }
  return nullptr;
}

TEST(PanelWords, EveryPageHasTheTablesLabelsSettingsAndWordsInOrder) {
  const json words = exported();
  ASSERT_TRUE(words.is_object()) << "no panel words at " << VELKOR_PANEL_WORDS;
  for (const ModelCase& model : kCases) {
    SCOPED_TRACE(model.word);
    // The tables are fetched again for each model. The iterator found below points into this local
    // copy, so it stays valid only inside this iteration.
    const auto tables = converterTables();
    const auto table = std::find_if(tables.begin(), tables.end(),
                                    [&](const ConverterTable& t) { return std::strcmp(t.word, model.word) == 0; });
    ASSERT_NE(table, tables.end());
    // at() throws if the export lacks this model or its pages, so a missing model fails the test
    // instead of comparing against null.
    const json& pages = words.at("models").at(model.word).at("pages");
    // This is asserted before the loop below indexes model.pages[p] by the export's page count.
    ASSERT_EQ(pages.size(), model.pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(pages[p].at("title"), model.pages[p].title);
      const json& rows = pages[p].at("rows");
      // The row count is asserted before the loop indexes labels[r], which would otherwise read
      // past the span.
      ASSERT_EQ(rows.size(), model.pages[p].labels.size()) << model.pages[p].title;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const SettingLabel& label = model.pages[p].labels[r];
        SCOPED_TRACE(label.label);
        EXPECT_EQ(rows[r].at("label"), label.label);
        const SettingRow* row = rowAt(*table, rows[r].at("setting"));
        ASSERT_NE(row, nullptr);
        // The table row that the export points at must be the same status byte that the label is
        // written for.
        EXPECT_EQ(row->offset, label.offset) << "the setting is another byte than the label's";
        // A row with no word list is a margin (a number), so it has no kind of list and no words
        // to compare.
        if (!row->list) {
          EXPECT_EQ(rows[r].at("kind"), "margin");
          continue;
        }
        // The label's buttons flag, not the table, decides between radio buttons and a drop-down
        // list.
        EXPECT_EQ(rows[r].at("kind"), label.buttons ? "buttons" : "list");
        // The words must match in both content and order: the vector converts to a JSON array, and
        // the comparison is element by element.
        EXPECT_EQ(rows[r].at("words"), std::vector<std::string>(row->list->words.begin(), row->list->words.end()));
      }
    }
  }
}

TEST(PanelWords, TheNameAndTheFunctionPageHaveTheWindowsWordsAndTheNodesLimit) {
  const json words = exported();
  ASSERT_TRUE(words.is_object());
  for (const ModelCase& model : kCases) {
    const json& name = words.at("models").at(model.word).at("statusPage").at("customName");
    EXPECT_EQ(name.at("productName"), model.productName);
    EXPECT_EQ(name.at("modelWord"), model.word);
    // The panel must enforce the same custom-name length that kCustomNameLimit sets.
    EXPECT_EQ(name.at("maxCharacters"), velkor::kCustomNameLimit);
    const json& functions = words.at("models").at(model.word).at("functions");
    EXPECT_EQ(functions.at("modes"),
              std::vector<std::string>(page_labels::kApplyModes.begin(), page_labels::kApplyModes.end()));
    // The size is asserted first, because the checks below index slot 1.
    ASSERT_EQ(functions.at("slots").size(), page_labels::kSaveCustomLabels.size());
    EXPECT_EQ(functions.at("slots")[1].at("label"), page_labels::kSaveCustomLabels[1]);
    // Slots are numbered from 1, so the second label belongs to slot 2.
    EXPECT_EQ(functions.at("slots")[1].at("slot"), 2);
    EXPECT_EQ(functions.at("saveSettings"), page_labels::kSaveSettingsLabel);
    EXPECT_EQ(functions.at("loadSettings"), page_labels::kLoadSettingsLabel);
    EXPECT_EQ(functions.at("loadDefaults"), page_labels::kLoadDefaultsLabel);
    // Any model other than TQ4410 is expected to name TQ6630's settings file.
    EXPECT_EQ(functions.at("settingsFile"),
              std::strcmp(model.word, "TQ4410") == 0 ? kSettingsFileTQ4410 : kSettingsFileTQ6630);
    EXPECT_EQ(functions.at("fileLimit"), kSettingsFileLimit);
  }
}

// What a screen reader hears on the page is what it hears in the window: the label spelt
// right, each radio button its word.
TEST(PanelWords, EveryControlCarriesTheWindowsNameForIt) {
  const json words = exported();
  ASSERT_TRUE(words.is_object());
  // This local table shadows the namespace-level kCases for this test only. Each entry pairs a
  // JSON pointer with the name a screen reader should get.
  const std::pair<const char*, json> kCases[] = {
      {"/models/TQ4410/statusPage/customName/name", "Custom Name"},
      {"/models/TQ4410/statusPage/fields/1/name", "SDI Input Status"},
      {"/models/TQ6630/statusPage/fields/3/name", "SDI Output Source from"},
      {"/models/TQ4410/pages/0/rows/0/name", "Output Format"},
      {"/models/TQ4410/pages/1/rows/0/name", "AES/EBU & Analog Audio from"},
      {"/models/TQ4410/pages/1/rows/1/names", {"SDI Channel 1-8", "SDI Channel 9-16", "AES/EBU Audio", "Analog Audio"}},
      {"/models/TQ4410/pages/2/rows/2/name", "Horizontal Margin"},
      {"/models/TQ6630/pages/1/rows/3/name", "Image Flip"},
      {"/models/TQ6630/functions/modeName", "Setting"},
  };
  // value() with a pointer returns the null default when the path is absent, so a missing control
  // fails the comparison with its pointer shown instead of throwing.
  for (const auto& [pointer, name] : kCases) EXPECT_EQ(words.value(json::json_pointer(pointer), json()), name) << pointer;
}

}  // namespace
}  // namespace velkor::node::control

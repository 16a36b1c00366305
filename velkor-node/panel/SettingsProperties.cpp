/*
 * Matches each item of a model's settings file to the page property whose setting row sits at the
 * same byte offset, and names it as the pages do: settingsItems picks the items, itemProperties
 * walks the converter tables for them, key names a match.
 */
#include "SettingsProperties.h"

#include "ClassCatalogue.h"
#include "ModelTable.h"

namespace velkor::node::panel {

std::string ItemProperty::key() const {
  if (!role) return {};
  return std::string(role) + ":" + std::to_string(control::kPageSettingLevel) + "p" + std::to_string(index);
}

std::span<const SettingsItem> settingsItems(std::string_view modelWord) {
  if (modelWord == kSettingsTQ4410.word) return kSettingsTQ4410.items;
  if (modelWord == kSettingsTQ6630.word) return kSettingsTQ6630.items;
  return {};
}

std::vector<ItemProperty> itemProperties(std::string_view modelWord) {
  std::vector<ItemProperty> found;
  for (const SettingsItem& item : settingsItems(modelWord)) {
    ItemProperty property{&item, nullptr, 0};
    for (const control::ConverterTable& table : control::converterTables()) {
      if (modelWord != table.word) continue;
      for (const control::PageClass& page : table.pages) {
        int index = 0;
        for (const control::SettingRow& row : page.settings) {
          ++index;
          // Index counts from 1 within each page, and the last row walked at the offset wins; an
          // unmatched item keeps a null role, so key() is empty.
          if (row.offset == item.offset) property = {&item, page.role, index};
        }
      }
    }
    found.push_back(property);
  }
  return found;
}

}  // namespace velkor::node::panel

#pragma once
// Which IS-12 property of the node's model holds each item of a model's settings file:
// the one whose setting lives in the same byte of the model's block. The node's
// conversions and the panel's exported words both ask here, so that one walk of the two
// tables decides it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SettingsTables.h"

namespace velkor::node::panel {

struct ItemProperty {
  const SettingsItem* item;
  const char* role;  // the page object's role; null when no property holds the item
  int index;         // the property's index at the pages' level
  // The page's name for it, "output:3p1"; empty when no property holds the item.
  std::string key() const;
};

// The model's settings file items, in the file's order; empty for a model without one.
std::span<const SettingsItem> settingsItems(std::string_view modelWord);

std::vector<ItemProperty> itemProperties(std::string_view modelWord);

}  // namespace velkor::node::panel

/*
 * Builds the TQ4410 output page from a fixed control template and ties its three visible drop-down
 * lists to bytes of StatusBlockA. Each list is paired with the wire command that carries a change,
 * through one kLists row. The constructor hands the template and the accessible names to
 * PageFrame. initialise walks kLists and calls bindList once per row, then fills the hidden
 * no-signal colour list.
 */
#include "CTQ4410_Output.h"

#include <QComboBox>

#include "BoundList.h"
#include "PageLabels.h"
#include "SettingLists.h"
#include "TemplateRows.h"

namespace velkor {

namespace {

constexpr int kOutputFormatList = 1024;
constexpr int kColorSpaceList = 1027;
constexpr int kAvOutputTypeList = 1029;
constexpr int kNoSignalColourList = 1033;

// The labels, top to bottom, as every view of the output page has them.
constexpr const auto& kLabels = page_labels::kOutputPageA;

using namespace rows;

constexpr ControlSpec kTemplate[] = {
    rightLabel(1025, kLabels[0].label, 94, 16, 48, 8),
    dropDownList(kOutputFormatList, 153, 14, 98, 100),
    rightLabel(1026, kLabels[1].label, 84, 43, 58, 8),
    dropDownList(kColorSpaceList, 153, 41, 98, 89),
    rightLabel(1028, kLabels[2].label, 90, 71, 52, 8),
    dropDownList(kAvOutputTypeList, 153, 68, 98, 72),
    // The converter takes no request for a no-signal colour: the list stays hidden.
    hidden(rightLabel(NoControlId, "No Singal Background Color", 54, 97, 88, 8)),
    hidden(dropDownList(kNoSignalColourList, 153, 95, 98, 108)),
};

constexpr ControlName kNames[] = {
    {kOutputFormatList, kLabels[0].label},
    {kColorSpaceList, kLabels[1].label},
    {kAvOutputTypeList, kLabels[2].label},
};

// Each row joins a list's control id, its items, the StatusBlockA byte it shows and the command
// for a change; row.setting(record()) turns the row into the setting bindList takes.
constexpr ListRow<StatusBlockA> kLists[] = {
    {kOutputFormatList, lists::kOutputFormatsA, &StatusBlockA::outputFormat, wire::kCmdOutputFormatA},
    {kColorSpaceList, lists::kHdmiColorSpaces, &StatusBlockA::hdmiColorSpace, wire::kCmdHdmiColorSpaceA},
    {kAvOutputTypeList, lists::kAvOutputTypes, &StatusBlockA::avOutputType, wire::kCmdAvOutputTypeA},
};

}  // namespace

CTQ4410_Output::CTQ4410_Output() : PageFrame("PostNcDestroy 4410 output \n", kTemplate, Colours::SettingPage, kNames) {}

void CTQ4410_Output::initialise() {
  for (const auto& row : kLists) bindList(control<QComboBox>(row.id), row.items, row.setting(record()));
  // The hidden list gets the colours with position 0 chosen but is bound to no setting, so a pick
  // in it changes nothing in the record.
  fillList(control<QComboBox>(kNoSignalColourList), lists::kColours, 0);
}

}  // namespace velkor

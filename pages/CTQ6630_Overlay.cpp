/*
 * Builds the TQ6630 overlay page: an overlays-enable list, vertical and horizontal margin
 * field/slider pairs, an image flip list and a hidden freeze list, all tied to StatusBlockB bytes.
 * initialise binds the three lists from kLists in one loop. The hidden freeze list is bound as
 * well, so its byte is shown and sent like the others though the operator never sees it. It then
 * builds one MarginSlider per margin with send-then-store order.
 */
#include "CTQ6630_Overlay.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include "BoundList.h"
#include "MarginSlider.h"
#include "PageLabels.h"
#include "SettingLists.h"
#include "TemplateRows.h"

namespace velkor {

namespace {

constexpr int kOverlaysEnableList = 1089;
constexpr int kVerticalField = 1092;
constexpr int kHorizontalField = 1093;
constexpr int kVerticalSlider = 1090;
constexpr int kHorizontalSlider = 1091;
constexpr int kImageFlipList = 1033;
constexpr int kFreezeList = 1115;

using namespace rows;
using namespace page_labels;

constexpr ControlSpec kTemplate[] = {
    rightLabel(NoControlId, kOverlaysEnableLabel, 18, 21, 74, 8),
    dropDownList(kOverlaysEnableList, 106, 19, 163, 105),
    rightLabel(NoControlId, kVerticalMarginLabel, 44, 46, 48, 8),
    editField(kVerticalField, 106, 44, 26, 14),
    slider(kVerticalSlider, 145, 44, 125, 15),
    rightLabel(NoControlId, kHorizontalMarginLabel, 38, 68, 54, 8),
    editField(kHorizontalField, 106, 65, 26, 14),
    slider(kHorizontalSlider, 145, 64, 125, 15),
    rightLabel(NoControlId, kImageFlipLabel, 38, 94, 54, 8),
    dropDownList(kImageFlipList, 106, 91, 163, 87),
    hidden(rightLabel(NoControlId, "Freeze", 58, 111, 34, 8)),
    hidden(dropDownList(kFreezeList, 106, 109, 163, 87)),
};

// The field and the slider of a margin share its label.
constexpr ControlName kNames[] = {
    {kOverlaysEnableList, kOverlaysEnableLabel},
    {kVerticalField, kVerticalMarginLabel},
    {kVerticalSlider, kVerticalMarginLabel},
    {kHorizontalField, kHorizontalMarginLabel},
    {kHorizontalSlider, kHorizontalMarginLabel},
    {kImageFlipList, kImageFlipLabel},
};

// The Image Flip list is backed by the mirrorImage byte and its command.
constexpr ListRow<StatusBlockB> kLists[] = {
    {kOverlaysEnableList, lists::kOverlaysEnable, &StatusBlockB::overlaysEnable, wire::kCmdOverlaysEnableB},
    {kImageFlipList, lists::kImageFlips, &StatusBlockB::mirrorImage, wire::kCmdMirrorImageB},
    {kFreezeList, lists::kScreenFreeze, &StatusBlockB::screenFreeze, wire::kCmdScreenFreezeB},
};

}  // namespace

CTQ6630_Overlay::CTQ6630_Overlay() : PageFrame("PostNcDestroy 6630 overlay \n", kTemplate, Colours::SettingPage, kNames) {}

void CTQ6630_Overlay::initialise() {
  DeviceRecord& state = record();
  for (const auto& row : kLists) bindList(control<QComboBox>(row.id), row.items, row.setting(state));
  // A margin is stored after the exchange, so the record holds the slider's value
  // whatever the converter's reply carried.
  constexpr auto kSendFirst = SettingByte::Order::SendThenStore;
  // No pointer is kept; each MarginSlider pairs a slider with its edit field and the margin's
  // setting.
  new MarginSlider(control<QSlider>(kVerticalSlider), control<QLineEdit>(kVerticalField),
                   SettingByte(state, &StatusBlockB::verticalMargin, wire::kCmdVerticalMarginB, kSendFirst));
  new MarginSlider(control<QSlider>(kHorizontalSlider), control<QLineEdit>(kHorizontalField),
                   SettingByte(state, &StatusBlockB::horizontalMargin, wire::kCmdHorizontalMarginB, kSendFirst));
}

}  // namespace velkor

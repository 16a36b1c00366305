/*
 * Builds the TQ6630 status page from constant data handed to StatusPage, with the same shape as
 * the TQ4410 page. The template has a name row and save button, five read-only rows, and two
 * hidden rows at the bottom. kStatusFields routes the texts that statusTextsB derives from
 * record.statusB. The model binds customNameB, the B query and name commands, and the B reply
 * code.
 */
#include "CTQ6630_Status.h"

#include "CommandSet.h"
#include "StatusFields.h"
#include "StatusTexts.h"

namespace velkor {

namespace {

constexpr int kNameField = 1077;
constexpr int kSave = 1023;
constexpr int kFirmware = 1078;
constexpr int kInput = 1079;
constexpr int kOutput = 1080;
constexpr int kOutputSource = 1081;
constexpr int kAudioSource = 1082;

// The labels, top to bottom, as every view of the status page has them.
constexpr const auto& kFields = status_text::kStatusFieldsB;

using enum ControlKind;
constexpr bool kShown = true;
// Only the last two rows use this. Their captions are literal strings, and their ids 1083 and 1084
// appear in neither kNames nor kStatusFields, so nothing names them or fills them with text.
constexpr bool kHidden = false;
constexpr bool kReadOnly = true;
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
// Label x plus width is 137 here too (62+75, 52+85, 73+64), hidden rows included, so captions end
// 12 units before the fields at x 149.
constexpr Qt::Alignment kRight = Qt::AlignRight;

// Template 166. Its last two rows are never shown.
constexpr ControlSpec kTemplate[] = {
    {StaticText, NoControlId, status_text::kCustomNameLabel, 93, 16, 44, 8, kShown, kRight},
    {EditField, kNameField, "", 149, 14, 86, 12},
    {PushButton, kSave, status_text::kSaveLabel, 246, 14, 30, 13},
    {StaticText, NoControlId, kFields[0].label, 81, 36, 56, 8, kShown, kRight},
    {EditField, kFirmware, "", 149, 34, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[1].label, 62, 57, 75, 8, kShown, kRight},
    {EditField, kInput, "", 149, 54, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[2].label, 52, 78, 85, 8, kShown, kRight},
    {EditField, kOutput, "", 149, 76, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[3].label, 46, 99, 91, 8, kShown, kRight},
    {EditField, kOutputSource, "", 149, 97, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, 1039, kFields[4].label, 45, 120, 92, 8, kShown, kRight},
    {EditField, kAudioSource, "", 149, 119, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, "HDMI Color Space", 41, 141, 96, 8, kHidden, kRight},
    {EditField, 1083, "", 149, 140, 86, 12, kHidden, kLeft, kReadOnly},
    {StaticText, NoControlId, "CVBS Output Status", 73, 162, 64, 8, kHidden, kRight},
    {EditField, 1084, "", 149, 161, 86, 12, kHidden, kLeft, kReadOnly},
};

// The named controls stop at the audio source; the hidden rows and the label with id 1039 are left
// out.
constexpr ControlName kNames[] = {
    {kNameField, status_text::kCustomNameLabel},
    {kFirmware, kFields[0].label},
    {kInput, kFields[1].label},
    {kOutput, kFields[2].label},
    {kOutputSource, kFields[3].label},
    {kAudioSource, kFields[4].label},
};

// In the order statusTextsB gives their texts.
constexpr int kStatusFields[] = {kFirmware, kInput, kOutput, kOutputSource, kAudioSource};

// kStatusFields follows on-screen order here, so the n-th text from statusTextsB fills the n-th
// visible row. noNameLine, namedLine and readyLine are null and savedLine is set, the reverse of
// the TQ4410 model.
const StatusPage::Model kModel{
    .endLine = "PostNcDestroy 6630 status \n",
    .controls = kTemplate,
    .names = kNames,
    .nameField = kNameField,
    .saveButton = kSave,
    .statusFields = kStatusFields,
    .statusTexts = [](const DeviceRecord& record) { return status_text::statusTextsB(record.statusB); },
    .name = &DeviceRecord::customNameB,
    .queryStatus = queryStatusB,
    .sendName = sendNameB,
    .statusReplyCode = wire::kReplyCodeStatusB,
    .modelWord = "TQ6630",
    .productName = status_text::kProductNameB,
    .enterLine = "my  tq6630 name  \n",
    .noNameLine = nullptr,
    .namedLine = nullptr,
    .savedLine = "send 6630 name data \n",
    .readyLine = nullptr,
};

}  // namespace

// All behaviour comes from StatusPage; kModel has static storage, so it outlives the page.
CTQ6630_Status::CTQ6630_Status() : StatusPage(kModel) {}

}  // namespace velkor

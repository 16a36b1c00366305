/*
 * Builds the TQ4410 status page entirely from constant data and passes it to StatusPage; this
 * class adds no behaviour of its own. The template has a custom-name row with a save button, then
 * seven read-only rows. kNames gives each named control its caption, and kStatusFields lists which
 * field gets each text that statusTextsA derives from record.statusA. The model also binds
 * customNameA, the A query and name commands, the status reply code and a set of fixed text lines.
 */
#include "CTQ4410_Ststus.h"

#include "CommandSet.h"
#include "StatusFields.h"
#include "StatusTexts.h"

namespace velkor {

namespace {

constexpr int kNameField = 1022;
constexpr int kSave = 1116;
constexpr int kFirmware = 1034;
constexpr int kSdiInput = 1035;
constexpr int kHdmiOutput = 1036;
constexpr int kDeembedding = 1037;
constexpr int kEmbedding = 1038;
constexpr int kColorSpace = 1056;
constexpr int kAvOutput = 1057;

// The labels, top to bottom, as every view of the status page has them.
constexpr const auto& kFields = status_text::kStatusFieldsA;

using enum ControlKind;
// These names make the positional initialisers in the template read as words; rows that stop
// early, like the name field and save button, take ControlSpec's defaults for the missing members.
constexpr bool kShown = true;
constexpr bool kReadOnly = true;
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
// Each label's x plus width is 137 (81+56, 84+53, 72+65, 44+93), so every right-aligned caption
// ends 12 units before the fields at x 149. Each label's y is 2 to 4 below its field's, which
// lines its 8-high text up with a 12-high field.
constexpr Qt::Alignment kRight = Qt::AlignRight;

// Template 154.
constexpr ControlSpec kTemplate[] = {
    {StaticText, NoControlId, status_text::kCustomNameLabel, 93, 14, 44, 8, kShown, kRight},
    {EditField, kNameField, "", 149, 12, 86, 12},
    {PushButton, kSave, status_text::kSaveLabel, 244, 12, 30, 13},
    {StaticText, NoControlId, kFields[0].label, 81, 34, 56, 8, kShown, kRight},
    {EditField, kFirmware, "", 149, 32, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[1].label, 84, 55, 53, 8, kShown, kRight},
    {EditField, kSdiInput, "", 149, 52, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[2].label, 72, 76, 65, 8, kShown, kRight},
    {EditField, kHdmiOutput, "", 149, 72, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[3].label, 44, 95, 93, 8, kShown, kRight},
    {EditField, kAvOutput, "", 149, 92, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[4].label, 46, 114, 91, 8, kShown, kRight},
    {EditField, kDeembedding, "", 149, 112, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, 1039, kFields[5].label, 39, 135, 98, 8, kShown, kRight},
    {EditField, kEmbedding, "", 149, 132, 86, 12, kShown, kLeft, kReadOnly},
    {StaticText, NoControlId, kFields[6].label, 79, 156, 58, 8, kShown, kRight},
    {EditField, kColorSpace, "", 149, 152, 86, 12, kShown, kLeft, kReadOnly},
};

// Each entry here uses the same caption its label row shows; the label with id 1039 is not listed.
constexpr ControlName kNames[] = {
    {kNameField, status_text::kCustomNameLabel},
    {kFirmware, kFields[0].label},
    {kSdiInput, kFields[1].label},
    {kHdmiOutput, kFields[2].label},
    {kAvOutput, kFields[3].label},
    {kDeembedding, kFields[4].label},
    {kEmbedding, kFields[5].label},
    {kColorSpace, kFields[6].label},
};

// In the order statusTextsA gives their texts.
constexpr int kStatusFields[] = {kFirmware, kSdiInput, kHdmiOutput, kDeembedding, kEmbedding, kColorSpace, kAvOutput};

// statusFields puts kAvOutput last although its row is fourth on screen, so the seventh text from
// statusTextsA fills the fourth row. The lambda adapts statusTextsA to take the whole record.
const StatusPage::Model kModel{
    .endLine = "PostNcDestroy 4410 status \n",
    .controls = kTemplate,
    .names = kNames,
    .nameField = kNameField,
    .saveButton = kSave,
    .statusFields = kStatusFields,
    .statusTexts = [](const DeviceRecord& record) { return status_text::statusTextsA(record.statusA); },
    .name = &DeviceRecord::customNameA,
    .queryStatus = queryStatusA,
    .sendName = sendNameA,
    .statusReplyCode = wire::kReplyCodeStatusA,
    .modelWord = "TQ4410",
    .productName = status_text::kProductNameA,
    .enterLine = "  my tq4410 name  \n",
    .noNameLine = "normal \n",
    .namedLine = "real name \n",
    .savedLine = nullptr,
    .readyLine = "4410 init over \n",
};

}  // namespace

// kModel and the arrays it refers to have static storage, so whatever StatusPage keeps of them
// stays valid.
CTQ4410_Ststus::CTQ4410_Ststus() : StatusPage(kModel) {}

}  // namespace velkor

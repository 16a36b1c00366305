/*
 * Defines the TQ4410 panel as a PanelContainer layout. The template holds five tab buttons, a
 * hidden frame and a separator picture. The tab table maps each button id to a title, normal and
 * selected skin images, and a factory for the page behind it. kLayout hands both to PanelContainer
 * together with the hidden frame's id, 1021.
 */
#include "CMyTQ4410.h"

#include "CTQ4410_Audio.h"
#include "CTQ4410_Func.h"
#include "CTQ4410_Output.h"
#include "CTQ4410_Overlay.h"
#include "CTQ4410_Ststus.h"
#include "PageLabels.h"
#include "SkinImages.h"

namespace velkor {

namespace {

constexpr ControlSpec kTemplate[] = {
    {.kind = ControlKind::PushButton, .id = 1016, .caption = "A1"},
    {.kind = ControlKind::PushButton, .id = 1017, .caption = "A2"},
    {.kind = ControlKind::PushButton, .id = 1018, .caption = "A3"},
    {.kind = ControlKind::PushButton, .id = 1019, .caption = "A4"},
    {.kind = ControlKind::PushButton, .id = 1020, .caption = "A5"},
    {.kind = ControlKind::Frame, .id = 1021, .visible = false},
    {.kind = ControlKind::Picture, .id = 1066, .x = 35, .y = 65, .image = skin::TabSeparator},
};

// Each tab's first field is the id of a push button in kTemplate, 1016 to 1020, so a new tab also
// needs its button entry there.
constexpr PanelContainer::Tab kTabs[] = {
    {1016, page_labels::kStatusTitle, skin::TabStatus, skin::TabStatusSelected,
     PanelContainer::makePage<CTQ4410_Ststus>},
    {1017, page_labels::kOutputTitle, skin::TabOutput, skin::TabOutputSelected,
     PanelContainer::makePage<CTQ4410_Output>},
    {1018, page_labels::kAudioTitle, skin::TabAudio, skin::TabAudioSelected, PanelContainer::makePage<CTQ4410_Audio>},
    {1019, page_labels::kOverlayTitle, skin::TabOverlay, skin::TabOverlaySelected,
     PanelContainer::makePage<CTQ4410_Overlay>},
    {1020, page_labels::kFunctionsTitle, skin::TabFunction, skin::TabFunctionSelected,
     PanelContainer::makePage<CTQ4410_Func>},
};

const PanelContainer::Layout kLayout{kTemplate, kTabs, 1021, "tq4410  main  delete \n"};

}  // namespace

CMyTQ4410::CMyTQ4410(QWidget* parent) : PanelContainer(parent, kLayout) {}

}  // namespace velkor

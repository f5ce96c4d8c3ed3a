#pragma once
// The numbered messages of the editor's objects and the group bits of their message masks.
//
// A message is (sender, code, int argument, pointer argument), delivered synchronously on the
// editor thread: to one object through receive, or to every object of the view manager's object
// host whose registered mask shares a bit with the broadcast's mask (mask 0: every object but the
// sender). Every control registers with kGroupControls, so a broadcast with that mask reaches all
// controls; colours register with kGroupColours.
//
//   control->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kLayerSelected, 2, nullptr);
//
// Thread: [any]; constants.
#include <cstdint>

class AM_ViewControl;

namespace AM_ViewMessage {

// Group and kind bits of message masks.
inline constexpr std::uint32_t kGroupGuiObject = 0x400;
inline constexpr std::uint32_t kGroupControls = 0x800;
inline constexpr std::uint32_t kGroupColours = 0x2000;
inline constexpr std::uint32_t kKindSurface = 0x4000;
inline constexpr std::uint32_t kKindFilter = 0x8000;
inline constexpr std::uint32_t kKindLightOrPrimitive = 0x10000;
inline constexpr std::uint32_t kTimerChainMember = 0x80000;
inline constexpr std::uint32_t kStateListenerMember = 0x800000;
// The view manager's own mask.
inline constexpr std::uint32_t kViewManMask = 512;

// Codes.
inline constexpr std::int32_t kHostGone = 0;
inline constexpr std::int32_t kUserPointer = 1;
inline constexpr std::int32_t kInterCom = 8;
inline constexpr std::int32_t kDebugMarker = 12;
inline constexpr std::int32_t kReply = 33;
inline constexpr std::int32_t kQuerySelected = 34;
inline constexpr std::int32_t kModulatorActivity = 35;
inline constexpr std::int32_t kAnnounceDisposal = 37;
inline constexpr std::int32_t kControlRemoved = 38;
inline constexpr std::int32_t kWriteSetupLines = 39;
inline constexpr std::int32_t kWriteSetupProperties = 40;
inline constexpr std::int32_t kPrototypeResized = 42;
inline constexpr std::int32_t kPrototypeGraphicChanged = 43;
inline constexpr std::int32_t kPrototypeColourChanged = 44;
inline constexpr std::int32_t kLayerSelected = 45;
inline constexpr std::int32_t kListLayerContainers = 47;
inline constexpr std::int32_t kListControlsOfType = 49;
inline constexpr std::int32_t kListContainers = 50;
inline constexpr std::int32_t kColourMenuEntry = 51;
inline constexpr std::int32_t kListPortProviders = 52;
inline constexpr std::int32_t kPortValueChanged = 53;
inline constexpr std::int32_t kGraphicChanged = 54;
inline constexpr std::int32_t kColourChanged = 56;
inline constexpr std::int32_t kPaneEmbedToLayerReply = 59;
inline constexpr std::int32_t kStateRecordChanged = 60;
// The drag hint for information lines: data a std::pair<std::string, std::string>* (the text,
// its "%1" standing for the second), null when no drag is over the editor.
inline constexpr std::int32_t kDragHint = 61;
inline constexpr std::int32_t kToggleGrid = 64;
inline constexpr std::int32_t kTextInputFinished = 67;
inline constexpr std::int32_t kRefreshParameters = 70;
inline constexpr std::int32_t kParameterOffset = 68;
inline constexpr std::int32_t kViewInitialized = 74;
inline constexpr std::int32_t kBoundsChanged = 75;
inline constexpr std::int32_t kToolKey = 76;
inline constexpr std::int32_t kBackgroundClick = 77;
inline constexpr std::int32_t kPageSelection = 78;
inline constexpr std::int32_t kRevealControl = 100;
// A control linking others asks for candidates: every other control adds itself to the submenu
// (the argument) as an item of AM_MenuCommand::kChooseData, checked when it is the data (the
// current one).
inline constexpr std::int32_t kOfferLinkTarget = 190;
inline constexpr std::int32_t kSumObjectSize = 103;
inline constexpr std::int32_t kColourEdited = 108;
inline constexpr std::int32_t kLoadImages = 127;
inline constexpr std::int32_t kProbe = 128;
inline constexpr std::int32_t kDotLine = 189;

// The pointer of message 49: controls of that type name add themselves to the submenu (the
// message's argument), checked when they are the current one.
struct ControlsOfType {
  const char* typeName;
  const AM_ViewControl* current;
};

}  // namespace AM_ViewMessage

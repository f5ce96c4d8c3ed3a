#pragma once
// What the knob and the rotary switch share: their graphic slots, the modifier bits of their
// gestures, the wheel step of a range, the blend mode of one graphic, the link offer
// of a control link, the "Value To String" submenu of the design menu and the caption that
// shows a value's name (the multi-knob and the recording knob use it too).
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <vector>

#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"

class AM_Context;
class AM_ViewControl;
struct AM_ViewMenuItem;
struct AM_View_Property;
struct ParameterInfo;

namespace knob_common {

inline constexpr std::int32_t kKnobGraphicSlotCount = 3;
extern const char kKnobGraphicSlots[kKnobGraphicSlotCount][32];

// Modifier bits of pointer events.
inline constexpr std::uint32_t kModShift = modifierBit(AM_Modifier::kShift);
inline constexpr std::uint32_t kModContext = modifierBit(AM_Modifier::kContextClick);
inline constexpr std::uint32_t kModControl = modifierBit(AM_Modifier::kControl);

// Message of a control link asking controls to list themselves in its submenu (argument).
inline constexpr std::int32_t kLinkOffer = 190;

// The value step of one wheel unit for a range (maximum - minimum).
float wheelStepForRange(float range);

// The two blend properties "foreGroundBlend" and "pointerBlend" (with the blend-mode names).
void makeBlendProperties(AM_View_Property* out, std::int32_t* foreGround, std::int32_t* pointer);

// The value names of a selector, one of 32 characters per whole value from first, count values
// (cut to 65536: the menus' command word keeps the index in 16 bits), as the editor's parameter
// interface names them.
std::vector<std::array<char, 32>> valueNameTable(AM_ViewControl& control,
                                                 const ParameterInfo& parameter, double first,
                                                 double span);

// A caption added as a child of a knob with value names shows the name of the knob's value
// ("..." for none): a label takes its text from the knob from then on, any text control gets
// the name now.
void showNameInCaption(AM_ViewControl& caption, const char* name);

// Reads a float as the description's "%f" does; 0 for a text that is no number.
float readFloat(const char* text);

// Sets the context's blend mode for its life when mode is above 0 and restores the old one.
class BlendScope {
 public:
  BlendScope(AM_Context* context, std::int32_t mode);
  ~BlendScope();
  BlendScope(const BlendScope&) = delete;
  BlendScope& operator=(const BlendScope&) = delete;

 private:
  AM_Context* mContext;
  std::int32_t mOld = 0;
  bool mSet = false;
};

// The link offer (message 190): unless the control is disposed, an item with its name in the
// link's submenu (command 16 with the submenu number), checked when it is the linked control.
void offerLink(AM_ViewControl& control, std::int32_t submenu, void* linked);

// The design menu's "Value To String" submenu: one entry per formatter the registrar keeps, with
// the command given, port 0's current one checked. A port without a formatter first gets
// "generic".
void addValueToStringMenu(AM_ViewControl& control,
                          std::uint32_t command = AM_MenuCommand::kChooseData);
// A "Value To String" entry chosen: it becomes the port's formatter. False for another item, and
// for a formatter the registrar does not keep (the menu may outlive its data).
bool chooseValueToString(AM_ViewControl& control, const AM_ViewMenuItem& item,
                         std::int32_t port = 0);

}  // namespace knob_common

/*
 * Gathers helpers for rotary controls that keep no state between calls and act on the control,
 * table or context handed to them. The name table asks the editor's interface for one text per
 * whole value, and showNameInCaption puts such a name into a caption. The two formatter functions
 * form a pair: the first stores formatter pointers in menu items, the second finds the chosen
 * pointer again in the registrar's list and assigns it to the port.
 */
#include "AM_View_KnobCommon.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewProperty.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_ITextControl.h"
#include "AM_View_Interface.h"
#include "AM_View_Label.h"
#include "ParameterInfo.h"

namespace knob_common {

const char kKnobGraphicSlots[kKnobGraphicSlotCount][32] = {"KnobBackground", "KnobForeGround",
                                                           "KnobForePointer"};

// Large ranges are tested from the top down and small ones from the bottom up, so moving a row
// changes the result. A range of 10 fails the test for 8 and gets 0.2; ranges from 75 to 130 match
// no row and get 1.
float wheelStepForRange(float range) {
  // The first row that holds wins.
  if (range > 4000.0f) return 40.0f;
  if (range > 1000.0f) return 10.0f;
  if (range > 190.0f) return 4.0f;
  if (range > 130.0f) return 2.0f;
  if (range < 8.0f) return 0.04f;
  if (range < 16.0f) return 0.2f;
  if (range < 75.0f) return 0.4f;
  return 1.0f;
}

void makeBlendProperties(AM_View_Property* out, std::int32_t* foreGround, std::int32_t* pointer) {
  out[0] = AM_View_Property::makeInt("foreGroundBlend", foreGround, 0, 12, 0, blendModeNames,
                                     kBlendModeCount);
  out[1] =
      AM_View_Property::makeInt("pointerBlend", pointer, 0, 12, 0, blendModeNames, kBlendModeCount);
  out[1].step = 0.01f;
}

std::vector<std::array<char, 32>> valueNameTable(AM_ViewControl& control,
                                                 const ParameterInfo& parameter, double first,
                                                 double span) {
  constexpr double kMaxNames = 65536.0;
  std::vector<std::array<char, 32>> names;
  // The negated test also turns away a NaN span, which a plain "less than zero" would let through.
  if (!(span >= 0.0)) return names;
  if (span + 1.0 > kMaxNames)
    AM_STD::debugPrintf("%s: value names cut to %d", control.getName(), std::int32_t(kMaxNames));
  // Both ends count, hence the extra one: a span of 16 gives 17 names.
  const auto count = std::size_t(std::min(span + 1.0, kMaxNames));
  // Entries start zeroed, so without an interface the table keeps its full length with empty
  // names.
  names.assign(count, std::array<char, 32>{});
  AM_View_Interface* provider = control.viewInterface();
  for (std::size_t k = 0; provider && k < count; ++k) {
    float v = float(first + double(k));
    char text[32] = {};
    provider->getParameterValueText(parameter.ParamID, &v, text);
    // Copying 31 bytes leaves the last byte zero, so even a text that fills the buffer stays
    // terminated.
    std::memcpy(names[k].data(), text, 31);
  }
  return names;
}

void showNameInCaption(AM_ViewControl& caption, const char* name) {
  if (auto* label = dynamic_cast<AM_View_Label*>(&caption)) label->setTextFromOwner(true);
  if (auto* text = dynamic_cast<AM_View_ITextControl*>(&caption))
    text->setControlText(name ? name : "...");
}

float readFloat(const char* text) { return text ? std::strtof(text, nullptr) : 0.0f; }

BlendScope::BlendScope(AM_Context* context, std::int32_t mode) : mContext(context) {
  // With no context or a mode of 0 or less, mSet stays false and the destructor leaves the context
  // alone.
  if (!mContext || mode <= 0) return;
  mOld = mContext->getCompositeMode();
  mContext->setCompositeMode(mode);
  mSet = true;
}

BlendScope::~BlendScope() {
  if (mSet) mContext->setCompositeMode(mOld);
}

void offerLink(AM_ViewControl& control, std::int32_t submenu, void* linked) {
  AM_IViewParts* viewMan = control.viewParts();
  if (!viewMan || (control.getFlags() & AM_ViewControl::kFlagDisposed)) return;
  viewMan->menus().addMenuItem(
      submenu, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, submenu), control.getName(), 0,
      AM_ViewMenuItem::checkedIf(linked == &control), AM_ViewMenuItem::dataOf(&control));
}

void addValueToStringMenu(AM_ViewControl& control, std::uint32_t command) {
  AM_IViewParts* viewMan = control.viewParts();
  ParameterPort* port = control.getPort(0);
  if (!viewMan || !port) return;
  // Stored before the entries are built, so the check mark finds it; merely opening the menu can
  // therefore change the port.
  if (!port->valueToString) port->valueToString = viewMan->tree().findValueToString("generic");
  const std::int32_t sub = viewMan->menus().addSubMenu(0, "Value To String", 0, false);
  if (sub < 0) return;
  AM_View_ControlsRegistrar* registrar = viewMan->tree().getRegistrar();
  // The walk ends at the first sibling that is no formatter, because the cast then yields null.
  for (AM_ValueToStringObject* f = registrar ? registrar->firstValueToString() : nullptr; f;
       f = dynamic_cast<AM_ValueToStringObject*>(f->nextSibling()))
    viewMan->menus().addMenuItem(sub, command, f->getName(), 0,
                                 AM_ViewMenuItem::checkedIf(port->valueToString == f),
                                 AM_ViewMenuItem::dataOf(f));
}

bool chooseValueToString(AM_ViewControl& control, const AM_ViewMenuItem& item,
                         std::int32_t portIndex) {
  AM_IViewParts* viewMan = control.viewParts();
  AM_View_ControlsRegistrar* registrar = viewMan ? viewMan->tree().getRegistrar() : nullptr;
  ParameterPort* port = control.getPort(portIndex);
  if (!registrar || !port) return false;
  // Only a formatter the registrar keeps is taken: the item's data is checked against the list.
  for (AM_ValueToStringObject* f = registrar->firstValueToString(); f;
       f = dynamic_cast<AM_ValueToStringObject*>(f->nextSibling()))
    if (AM_ViewMenuItem::dataOf(f) == item.dataA) {
      port->valueToString = f;
      control.invalidate();
      return true;
    }
  return false;
}

}  // namespace knob_common

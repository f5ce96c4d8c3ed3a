#include "AM_View_KnobCommon.h"

#include <cstdint>
#include <cstdlib>

#include "AM_Context.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"

namespace knob_common {

const char kKnobGraphicSlots[kKnobGraphicSlotCount][32] = {"KnobBackground", "KnobForeGround",
                                                           "KnobForePointer"};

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

float readFloat(const char* text) { return text ? std::strtof(text, nullptr) : 0.0f; }

BlendScope::BlendScope(AM_Context* context, std::int32_t mode) : mContext(context) {
  if (!mContext || mode <= 0) return;
  mOld = mContext->getCompositeMode();
  mContext->setCompositeMode(mode);
  mSet = true;
}

BlendScope::~BlendScope() {
  if (mSet) mContext->setCompositeMode(mOld);
}

void offerLink(AM_ViewControl& control, std::int32_t submenu, void* linked) {
  AM_ViewMan* viewMan = control.getViewMan();
  if (!viewMan || (control.getFlags() & AM_ViewControl::kFlagDisposed)) return;
  viewMan->addMenuItem(submenu, commandWord(submenu, 16), control.getName(), 0,
                       AM_ViewMenuItem::checkedIf(linked == &control),
                       std::uint64_t(reinterpret_cast<std::uintptr_t>(&control)));
}

void addValueToStringMenu(AM_ViewControl& control) {
  AM_ViewMan* viewMan = control.getViewMan();
  ParameterPort* port = control.getPort(0);
  if (!viewMan || !port) return;
  if (!port->valueToString) port->valueToString = viewMan->findValueToString("generic");
  const std::int32_t sub = viewMan->addSubMenu(0, "Value To String", 0, false);
  if (sub < 0) return;
  AM_View_ControlsRegistrar* registrar = viewMan->getRegistrar();
  for (AM_ValueToStringObject* f = registrar ? registrar->firstValueToString() : nullptr; f;
       f = dynamic_cast<AM_ValueToStringObject*>(f->nextSibling()))
    viewMan->addMenuItem(sub, 16, f->getName(), 0,
                         AM_ViewMenuItem::checkedIf(port->valueToString == f),
                         std::uint64_t(reinterpret_cast<std::uintptr_t>(f)));
}

bool chooseValueToString(AM_ViewControl& control, const AM_ViewMenuItem& item) {
  AM_ViewMan* viewMan = control.getViewMan();
  AM_View_ControlsRegistrar* registrar = viewMan ? viewMan->getRegistrar() : nullptr;
  ParameterPort* port = control.getPort(0);
  if (!registrar || !port) return false;
  // Only a formatter the registrar keeps is taken: the item's data is checked against the list.
  for (AM_ValueToStringObject* f = registrar->firstValueToString(); f;
       f = dynamic_cast<AM_ValueToStringObject*>(f->nextSibling()))
    if (std::uint64_t(reinterpret_cast<std::uintptr_t>(f)) == item.dataA) {
      port->valueToString = f;
      control.invalidate();
      return true;
    }
  return false;
}

}  // namespace knob_common

// The control base's lines of the GUI description text: what every control writes and reads
// back (type, name, relative bounds, parent, layer mask, colour and graphic slots, parameter
// bindings, prototype, listeners and the look properties that differ from their defaults).
//
//   CONTROL type='Knob' name='K1' bounds='10.00 20.00 48.00 48.00' parent='P' layerMask='5'
//   PROPERTY control='K1' name='colours' id='0' value='red'
//   PROPERTY control='K1' name='graphics' id='0' value='none'
//   PARAMETER control='K1' port='Value' module='Filt' parameter='Cut'
//   ...
//   PROPERTY control='K1' name='prototype' id='0' value='K0'
//   LISTENER control='K1' port='Follow' listento='K0' extport='Value'
//
// All CONTROL lines of a file come first, parents before children (writeSetupTree), then the
// properties pass (writeSetupLinksTree), so that every line names controls that exist by then.
// Every line a control writes begins with a line break. Immutable controls (read from a text
// that is not written back) are skipped with their whole subtree.
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_Colour.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_PropertyLine.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewProperty.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

void AM_ViewControl::writeSetupTree(std::string* out) {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    if (!node->isMutable()) continue;
    node->writeSetupLines(out);
    if (AM_ViewControl* child = node->firstChildControl()) child->writeSetupTree(out);
  }
}

void AM_ViewControl::writeSetupLinksTree(std::string* out) {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    if (!node->isMutable()) continue;
    node->outputProperties(out);
    if (AM_ViewControl* child = node->firstChildControl()) child->writeSetupLinksTree(out);
  }
}

void AM_ViewControl::writeSetupLines(std::string* out) {
  if (mEditFlags & kFlagDisposed)
    AM_STD::debugPrintf("%s OUTPUTTING DESPITE DISPOSEFLAG!!!!", getName());
  const char* type = getTypeName();
  if (!type) {
    AM_STD::debugPrintf("# unspecified control %s", getName());
    return;
  }
  if (!out) return;
  const char* name = getName();
  *out += AM_STD::format("\n\nCONTROL type='%s' name='%s'", type, name);
  *out += AM_STD::format(" bounds='%.2f %.2f %.2f %.2f'", double(getRelativeX()),
                         double(getRelativeY()), double(mBounds.width), double(mBounds.height));
  if (const AM_ViewControl* parent = parentControl())
    *out += AM_STD::format(" parent='%s'", parent->getName());
  *out += AM_STD::format(" layerMask='%x'", mLayerMask);
  for (std::int32_t i = 0; i < mColourSlotCount; ++i)
    appendPropertyLine(*out, name, "colours", i, "%s",
                       mColourSlots[i] ? mColourSlots[i]->getName() : "none");
  for (std::int32_t i = 0; i < mGraphicSlotCount; ++i)
    appendPropertyLine(*out, name, "graphics", i, "%s",
                       mGraphicSlots[i] ? mGraphicSlots[i]->getName() : "none");
  AM_View_Interface* provider = viewInterface();
  for (std::int32_t i = 0; provider && i < mPortCount; ++i) {
    const ParameterPort& port = mPorts[i];
    if (!port.parameter) continue;
    const ParameterInfo* shown =
        provider->getParameterInfo(port.parameter->ParamID - port.parameterOffset, false);
    if (!shown) continue;
    const AM_ModuleDescription* module = provider->getModuleInfo(shown->moduleID);
    *out += AM_STD::format("\nPARAMETER control='%s' port='%s' module='%s' parameter='%s'", name,
                           port.description->name, module ? module->idText : "", shown->shortName);
    if (port.valueToString)
      *out += AM_STD::format(" valuestring='%s'", port.valueToString->getName());
  }
}

void AM_ViewControl::outputProperties(std::string* out) { outputPropertiesWith(out, *this); }

void AM_ViewControl::outputPropertiesWith(std::string* out,
                                          iView_PropertyInterface& lookProperties) {
  if (!out) return;
  const char* name = getName();
  if (mPrototype) appendPropertyLine(*out, name, "prototype", 0, "%s", mPrototype->getName());
  for (std::int32_t l = 0; l < mListenerPortCount; ++l) {
    const ParameterPort* target = mListenerTargets[l];
    if (!target || !target->control) continue;
    *out += AM_STD::format("\nLISTENER control='%s' port='%s' listento='%s' extport='%s'", name,
                           mListenerPortDescriptions[l].name, target->control->getName(),
                           target->description->name);
  }
  writePropertyLines(*out, lookProperties, "PROPERTY", "control", name, 0, false);
}

AM_Graphic* AM_ViewControl::graphicNamed(const char* text) {
  if (!text || std::strcmp(text, "none") == 0 || !mViewMan) return nullptr;
  return mViewMan->findGraphic(text);
}

void AM_ViewControl::setProperty(const char* name, std::int32_t id, const char* value) {
  if (!name) {
    readExtraProperty(name, id, value);
    return;
  }
  const char* text = value ? value : "";
  if (std::strcmp(name, "colours") == 0) {
    // Slot ids come from the text: one beyond the slots is refused.
    if (id < 0 || id >= mColourSlotCount) {
      AM_STD::debugPrintf("%s has no colour slot %d", getName(), id);
      return;
    }
    mColourSlots[id] =
        std::strcmp(text, "none") == 0 || !mViewMan ? nullptr : mViewMan->findColour(text);
    return;
  }
  if (std::strcmp(name, "graphics") == 0) {
    if (id < 0 || id >= mGraphicSlotCount) {
      AM_STD::debugPrintf("%s has no graphic slot %d", getName(), id);
      return;
    }
    AM_Graphic* graphic = graphicNamed(text);
    mGraphicSlots[id] = graphic;
    if (graphic) graphic->retain();
    return;
  }
  const std::int32_t count = propertyCount();
  for (std::int32_t i = 0; i < count; ++i) {
    AM_View_Property* property = propertyAt(i);
    if (!property || std::strcmp(property->name, name) != 0) continue;
    property->setFromText(text);
    // An integer or bool property ends the line; floats and texts are also seen by
    // readExtraProperty.
    if (property->kind == AM_View_Property::kInt || property->kind == AM_View_Property::kBool)
      return;
  }
  if ((mEditFlags & kFlagEditable) && std::strcmp(name, "prototype") == 0 && mViewMan) {
    if (AM_ViewControl* prototype = findControlByName(mViewMan->getRoot(), text)) {
      setPrototype(prototype);
      return;
    }
  }
  readExtraProperty(name, id, value);
}

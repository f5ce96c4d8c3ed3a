/*
 * Writes an info line, with the module it belongs to, into state record 0 of the view tree.
 */
#include "AM_CurveParts.h"

#include "AM_FieldText.h"
#include "AM_IViewParts.h"
#include "AM_View_Interface.h"

namespace AM_CurveParts {

void publishInfo(AM_IViewParts* viewMan, const ParameterInfo* parameter, const char* tag,
                 const char* text) {
  AM_InfoRecord* record = viewMan && parameter ? viewMan->tree().getStateRecord(0) : nullptr;
  if (!record) return;
  AM_View_Interface* provider = viewMan->values();
  // Without a value provider the module is null, but the tag and text are still shown.
  record->object =
      provider ? const_cast<AM_ModuleDescription*>(provider->getModuleInfo(parameter->moduleID))
               : nullptr;
  AM_STD::copyTextToField(record->tag, sizeof record->tag, tag);
  AM_STD::copyTextToField(record->text, sizeof record->text, text);
  // Set last, once all fields are filled.
  viewMan->tree().setStateRecordFlag(0, 1);
}

}  // namespace AM_CurveParts

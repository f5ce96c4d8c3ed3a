#pragma once
// AM_IParameterUndo: the editor's undo history as seen by code that changes a parameter on the
// user's behalf: before the change it pushes one "Change Parameter" step for the parameter's
// record. The editor's view manager implements it.
//
// Thread: [editor].
#include "ParameterInfo.h"

class AM_IParameterUndo {
 public:
  virtual ~AM_IParameterUndo() = default;
  // Pushes a "Change Parameter" step that restores the parameter's current value. The record
  // names the parameter (by its ParamID) and need not outlive the call.
  virtual void pushParameterUndo(const ParameterInfo& record) = 0;
};

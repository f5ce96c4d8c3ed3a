#include "AM_CurveControls.h"

#include "AM_View_GenericStep.h"

std::span<const AM_ControlRegistration> curveControlRows() {
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_GenericStep>(),
  };
  return rows;
}

void registerCurveControlTypes() { registerControlRows(curveControlRows()); }

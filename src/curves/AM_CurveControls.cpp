/*
 * Lists the curve and data-block editor controls in one table and registers them from it.
 * curveControlRows gives read access to the rows, and registerCurveControlTypes passes the same
 * rows to the registration, so the two cannot differ.
 */
#include "AM_CurveControls.h"

#include "AM_SplineWaveEditor.h"
#include "AM_UnorderedSplineEditor.h"
#include "AM_ViewPrimitive.h"
#include "AM_View_AdsrEnvelope.h"
#include "AM_View_DataGraph.h"
#include "AM_View_EQ6.h"
#include "AM_View_GenericEQ.h"
#include "AM_View_GenericStep.h"
#include "AM_View_GraphicsPlotter.h"
#include "AM_View_MultiDataGraph.h"
#include "AM_View_MultiOrder.h"
#include "AM_View_MultiStage.h"
#include "AM_View_Multipoint.h"
#include "AM_View_Scale4.h"
#include "AM_View_SegmentEnvelope.h"
#include "AM_View_SegmentSelector.h"
#include "AM_View_SequencerSteps.h"
#include "AM_View_SplineEQ.h"

std::span<const AM_ControlRegistration> curveControlRows() {
  // Static because the returned span only points at the rows; a plain local array would be gone
  // when the caller reads it. The table is built once, on the first call. A further control needs
  // its header above and a row here.
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_GenericStep>(),     controlRow<AM_View_Scale4>(),
      controlRow<AM_View_SegmentEnvelope>(), controlRow<AM_View_SegmentSelector>(),
      controlRow<AM_View_MultiStage>(),      controlRow<AM_View_SplineEQ>(),
      controlRow<AM_View_GenericEQ_View>(),  controlRow<AM_View_EQ6_View>(),
      controlRow<AM_View_EQView>(),          controlRow<AM_View_DataGraph>(),
      controlRow<AM_View_MultiDataGraph>(),  controlRow<AM_View_GraphicsPlotter>(),
      controlRow<AM_SplineWaveEditor>(),     controlRow<AM_UnorderedSplineEditor>(),
      controlRow<AM_ViewPrimitive>(),        controlRow<AM_View_Multipoint>(),
      controlRow<AM_View_MultiOrder>(),      controlRow<AM_View_AdsrEnvelope>(),
      controlRow<AM_View_SequencerSteps>(),
  };
  return rows;
}

void registerCurveControlTypes() { registerControlRows(curveControlRows()); }

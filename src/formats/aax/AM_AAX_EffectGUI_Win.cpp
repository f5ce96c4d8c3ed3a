#include "AM_AAX_EffectGUI_Win.h"

#include <cmath>

#include "AM_AAX_Parameters.h"
#include "AM_AAX_ViewInterface.h"
#include "AM_AGG_ViewMan.h"
#include "AM_DebugLog.h"
#include "AM_PluginEditor.h"
#include "AM_WindowsWindow.h"
#include "ProcessDescription.h"

void* createEffectGUI() { return static_cast<AAX_CEffectGUI*>(new AM_AAX_EffectGUI_Win()); }

AM_AAX_EffectGUI_Win::AM_AAX_EffectGUI_Win() = default;

AM_AAX_EffectGUI_Win::~AM_AAX_EffectGUI_Win() {
  // A host that deletes the GUI with its editor open still gets the window and the effect's
  // registration back.
  if (mViewInterface || mEditor) DeleteViewContainer();
  AM_STD::debugPrintf("~AM_AAX_EffectGUI_Win");
}

void AM_AAX_EffectGUI_Win::CreateViewContents() { AM_STD::debugPrintf("Hello CreateViewContents"); }

AM_AGG_ViewMan* AM_AAX_EffectGUI_Win::viewMan() const {
  return mEditor ? mEditor->viewMan() : nullptr;
}

AM_WindowsWindow* AM_AAX_EffectGUI_Win::window() const {
  return mEditor ? mEditor->window() : nullptr;
}

AAX_Result AM_AAX_EffectGUI_Win::GetViewSize(AAX_Point* size) const {
  AM_STD::debugPrintf("AM_AAX_EffectGUI_Win::GetViewSize (AAX_Point * oViewSize ) const");
  if (!size) return AAX_ERROR_NULL_OBJECT;
  *size = AAX_Point{kClosedSide, kClosedSide};
  if (AM_AGG_ViewMan* viewMan = this->viewMan()) {
    const AM_Rect bounds = viewMan->editorRootBounds();
    *size = AAX_Point{bounds.height, bounds.width};
  }
  return AAX_SUCCESS;
}

void AM_AAX_EffectGUI_Win::CreateViewContainer() {
  AAX_IViewContainer* container = GetViewContainer();
  const std::uint64_t parent = container ? container->GetNativeWindow() : 0;
  mViewInterface = std::make_unique<AM_AAX_ViewInterface>(GetEffectParameters(), container, parent);
  // The effect marks parameters in the provider's set from its threads; the editor's timer step
  // drains it.
  mEditor =
      std::make_unique<AM_PluginEditor>(*mViewInterface, &mViewInterface->changedParameters());
  // The editor asks its host for a new size through the container, height first.
  mEditor->setHostResizeRequest([container](std::int32_t w, std::int32_t h) {
    if (container) container->SetViewSize(AAX_Point{float(h), float(w)});
  });

  ProcessDescription description;
  mViewInterface->copyProcessDescription(description);
  const auto dataFolder = AM_PluginEditor::locateDataFolder(description);
  if (!dataFolder)
    AM_STD::debugPrintf(
        "Error(AM_AAX_EffectGUI_Win::CreateViewContainer): Could not get local data directory");
  if (!mEditor->open(AM_XWindowId(parent), description, dataFolder)) {
    // No display, or the host's window is gone: the GUI stays without an editor.
    mEditor.reset();
    mViewInterface.reset();
    return;
  }
  mViewInterface->setResizer(
      [editor = mEditor.get()](std::int32_t w, std::int32_t h) { editor->resize(w, h, true); });
  if (container)
    container->SetViewSize(AAX_Point{float(mEditor->height()), float(mEditor->width())});
  mViewInterface->presentPresetChanged();
  mEditor->viewMan()->showPresetName();
}

void AM_AAX_EffectGUI_Win::DeleteViewContainer() {
  AM_STD::debugPrintf("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
  if (mViewInterface) mViewInterface->setResizer(nullptr);
  // Window, view manager and the preset lists go; the provider unregisters from the effect.
  mEditor.reset();
  mViewInterface.reset();
  AM_STD::debugPrintf("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
}

AAX_Result AM_AAX_EffectGUI_Win::ParameterUpdated(const char* id) {
  if (!mViewInterface) return AAX_SUCCESS;
  const std::int32_t automatable = AM_AAX_Parameters::automatableIndexOfID(id);
  const ParameterInfo* record = mViewInterface->getParameterInfo(automatable, true);
  if (!record || valueKind(record->valueType) == k_meter || (record->flags & k_presetOnly))
    return AAX_SUCCESS;
  if (void* value = mViewInterface->getParameterValuePointer(record->ParamID))
    mViewInterface->extern_setParameter(record->ParamID, value, false);
  return AAX_SUCCESS;
}

AAX_Result AM_AAX_EffectGUI_Win::TimerWakeup() {
  if (!mEditor) return AAX_SUCCESS;
  mViewInterface->takePresetNotice();
  mEditor->drive().idle();
  return AAX_SUCCESS;
}

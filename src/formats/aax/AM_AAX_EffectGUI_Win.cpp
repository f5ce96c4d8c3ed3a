/*
 * Opens, runs and closes the plug-in editor inside the window the host provides.
 * CreateViewContainer builds the parts in order of dependence, provider, view manager, window and
 * drive, and DeleteViewContainer takes them down in reverse. While the editor is open, host
 * changes arrive through ParameterUpdated and engine notices through TimerWakeup, and both pass
 * through the provider. These two and GetViewSize test their members for null, because they also
 * have an answer for a closed editor.
 */
#include "AM_AAX_EffectGUI_Win.h"

#include <cmath>

#include "AM_AAX_Parameters.h"
#include "AM_AAX_ViewInterface.h"
#include "AM_AGG_ViewMan.h"
#include "AM_DebugLog.h"
#include "AM_EditorControlTypes.h"
#include "AM_EditorDrive.h"
#include "AM_FolderService.h"
#include "AM_RootView.h"
#include "AM_ViewPresetList.h"
#include "AM_WindowsWindow.h"
#include "ProcessDescription.h"

void* createEffectGUI() { return static_cast<AAX_CEffectGUI*>(new AM_AAX_EffectGUI_Win()); }

AM_AAX_EffectGUI_Win::AM_AAX_EffectGUI_Win() = default;

AM_AAX_EffectGUI_Win::~AM_AAX_EffectGUI_Win() {
  // A host that deletes the GUI with its editor open still gets the window and the effect's
  // registration back.
  if (mViewInterface || mWindow || mViewMan) DeleteViewContainer();
  AM_STD::debugPrintf("~AM_AAX_EffectGUI_Win");
}

void AM_AAX_EffectGUI_Win::CreateViewContents() { AM_STD::debugPrintf("Hello CreateViewContents"); }

AAX_Result AM_AAX_EffectGUI_Win::GetViewSize(AAX_Point* size) const {
  AM_STD::debugPrintf("AM_AAX_EffectGUI_Win::GetViewSize (AAX_Point * oViewSize ) const");
  if (!size) return AAX_ERROR_NULL_OBJECT;
  *size = AAX_Point{kClosedSide, kClosedSide};
  if (mViewMan) {
    // AAX_Point takes the vertical size first: a root view 1200 wide and 600 high is reported as
    // {600, 1200}.
    const AM_Rect bounds = mViewMan->editorRootBounds();
    *size = AAX_Point{bounds.height, bounds.width};
  }
  return AAX_SUCCESS;
}

void AM_AAX_EffectGUI_Win::CreateViewContainer() {
  AAX_IViewContainer* container = GetViewContainer();
  const std::uint64_t parent = container ? container->GetNativeWindow() : 0;
  mViewInterface = std::make_unique<AM_AAX_ViewInterface>(GetEffectParameters(), container, parent);
  registerEditorControlTypes();
  // The view manager attaches the provider: copies, map and the effect's registration.
  mViewMan = std::make_unique<AM_AGG_ViewMan>(mViewInterface.get(), AM_XWindowId(parent));

  ProcessDescription description;
  if (mViewInterface->copyProcessDescription(description))
    mViewMan->setProcessDescription(description);
  // The data kind names the data folder's "Data" sub-folder; the editor's folders are its
  // siblings.
  if (const auto data = SFindDirectory(AM_STD::kFolderData, 0, "Qorv", description.productName, "",
                                       AM_STD::kMustExist)) {
    const std::filesystem::path folder = data->parent_path();
    mViewMan->setPath(AM_ViewMan::kPathScripts, folder / "Scripts");
    mViewMan->setPath(AM_ViewMan::kPathImages, folder / "Images");
    mViewMan->setPath(AM_ViewMan::kPathFonts, folder / "Fonts");
  } else {
    AM_STD::debugPrintf(
        "Error(AM_AAX_EffectGUI_Win::CreateViewContainer): Could not get local data directory");
  }

  AM_Rect rect{0.f, 0.f, 1200.f, 600.f};
  // 1200 x 600 is only the size passed in; the window is made from what rect holds after this
  // call.
  mViewMan->initialize(rect);
  const auto width = std::int32_t(std::lround(rect.width));
  const auto height = std::int32_t(std::lround(rect.height));
  mWindow = std::make_unique<AM_WindowsWindow>(width, height, AM_XWindowId(parent), mViewMan.get());
  // The editor asks its host for a new size through the container, height first.
  mWindow->setHostResizeRequest([container](std::int32_t w, std::int32_t h) {
    // The lambda keeps the bare container pointer, so the container has to outlive the window that
    // owns the lambda.
    if (container) container->SetViewSize(AAX_Point{float(h), float(w)});
  });
  // Without an open window there is no drive, and TimerWakeup then only drains notices.
  if (mWindow->isOpen()) {
    mViewMan->attachWindow(mWindow.get());
    mDrive = std::make_unique<AM_EditorDrive>(*mWindow);
  }
  if (container) container->SetViewSize(AAX_Point{float(height), float(width)});
  mViewInterface->presentPresetChanged();
  mViewMan->showPresetName();
}

// The drive refers to the window and goes first; the view manager lets go of the window before it
// is destroyed; the provider goes last because the view manager was built on its bare pointer. A
// second call finds null members and only logs.
void AM_AAX_EffectGUI_Win::DeleteViewContainer() {
  AM_STD::debugPrintf("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
  mDrive.reset();
  if (mViewMan) mViewMan->attachWindow(nullptr);
  mWindow.reset();
  if (mViewMan) {
    mViewInterface->deleteAllPresetLists();
    mViewMan->beforeDelete();
    mViewMan.reset();
  }
  mViewInterface.reset();
  AM_STD::debugPrintf("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
}

// The id is the hexadecimal automatable index, so "1a" looks up record 26. From there on the
// record's ParamID, the internal index, is used to fetch the value and hand it to the controls.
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
  // Notices are drained before the drive runs, so the controls have their new values when the
  // window takes its step.
  if (mViewInterface) mViewInterface->drainNotices();
  if (mDrive) mDrive->idle();
  return AAX_SUCCESS;
}

// The VST 3 editor's window side: the object as the IPlugView the host embeds (references,
// platform type, attach and remove, sizes, the frame) and the frame's run loop that drives the
// editor. The parameter provider is AM_VST3_ViewInterface.cpp, the keys
// AM_VST3_ViewInterfaceKeys.cpp.
#include "AM_AGG_ViewMan.h"
#include "AM_DebugLog.h"
#include "AM_VST3_Processor.h"
#include "AM_VST3_ViewInterface.h"
#include "AM_WindowsWindow.h"

using namespace vst3;
using AM_STD::debugPrintf;

namespace {

// queryInterface of an object that is one interface (and FUnknown) to its host.
template <typename Interface, typename Object>
tresult answerInterface(Object* object, const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Interface::iid)) {
    *obj = static_cast<Interface*>(object);
    object->addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

// --- FUnknown -----------------------------------------------------------------------------------

tresult AM_VST3_ViewInterface::queryInterface(const TUID iid, void** obj) {
  return answerInterface<IPlugView>(this, iid, obj);
}

uint32 AM_VST3_ViewInterface::addRef() { return ++mRefCount; }

uint32 AM_VST3_ViewInterface::release() {
  const std::uint32_t left = --mRefCount;
  if (left == 0) delete this;
  return left;
}

tresult AM_VST3_ViewInterface::TimerHandler::queryInterface(const TUID iid, void** obj) {
  return answerInterface<ITimerHandler>(this, iid, obj);
}

void AM_VST3_ViewInterface::TimerHandler::onTimer() {
  // The host calls the descriptor handler when the connection has data.
  view->mEditor.drive().timerTick(view->mDescriptorRegistered);
  // A host may offer its run loop to the view only (Ardour): without this, a restart the editor
  // noted (every value changed by a preset it loaded) would wait for the host's next controller
  // call, and the host would keep and save its old values meanwhile.
  if (view->mProcessor) view->mProcessor->deliverPendingNotices();
}

tresult AM_VST3_ViewInterface::DescriptorHandler::queryInterface(const TUID iid, void** obj) {
  return answerInterface<IEventHandler>(this, iid, obj);
}

void AM_VST3_ViewInterface::DescriptorHandler::onFDIsSet(FileDescriptor) {
  view->mEditor.drive().descriptorReady();
}

// --- IPlugView ----------------------------------------------------------------------------------

tresult AM_VST3_ViewInterface::isPlatformTypeSupported(FIDString type) {
  return type && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult AM_VST3_ViewInterface::attached(void* parent, FIDString type) {
  if (isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  if (isAttached() || !engine()) return kResultFalse;
  mEditorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  mAttached.store(true, std::memory_order_release);
  const ProcessDescription description = processDescription();
  if (!mEditor.open(AM_XWindowId(reinterpret_cast<std::uintptr_t>(parent)), description,
                    AM_PluginEditor::locateDataFolder(description))) {
    mAttached.store(false, std::memory_order_release);
    return kResultFalse;
  }
  mX = 0.0f;
  mY = 0.0f;
  mWidth = float(mEditor.width());
  mHeight = float(mEditor.height());
  presentPresetChanged();
  mEditor.viewMan()->showPresetName();
  if (mFrame) {
    ViewRect rect{0, 0, std::int32_t(mWidth), std::int32_t(mHeight)};
    mFrame->resizeView(this, &rect);
    mEditor.resize(std::int32_t(mWidth), std::int32_t(mHeight), false);
  }
  hookRunLoop();
  return kResultOk;
}

tresult AM_VST3_ViewInterface::removed() {
  debugPrintf("AM_VST3_ViewInterface::removed (win)");
  closeEditor();
  return kResultOk;
}

void AM_VST3_ViewInterface::closeEditor() {
  unhookRunLoop();
  mAttached.store(false, std::memory_order_release);
  mEditor.close();
}

void AM_VST3_ViewInterface::processorGone() {
  closeEditor();
  mProcessor = nullptr;
}

tresult AM_VST3_ViewInterface::getSize(ViewRect* size) {
  if (!size) return kInvalidArgument;
  size->left = std::int32_t(mX);
  size->top = std::int32_t(mY);
  size->right = std::int32_t(mX + mWidth);
  size->bottom = std::int32_t(mY + mHeight);
  return kResultOk;
}

tresult AM_VST3_ViewInterface::onSize(ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  mX = float(newSize->left);
  mY = float(newSize->top);
  mWidth = float(newSize->right - newSize->left);
  mHeight = float(newSize->bottom - newSize->top);
  mEditor.resize(std::int32_t(mWidth), std::int32_t(mHeight), false);
  return kResultOk;
}

tresult AM_VST3_ViewInterface::checkSizeConstraint(ViewRect* rect) {
  return rect ? kResultOk : kInvalidArgument;
}

tresult AM_VST3_ViewInterface::setFrame(IPlugFrame* frame) {
  if (frame == mFrame) return kResultOk;
  if (frame) frame->addRef();
  if (mFrame) mFrame->release();
  mFrame = frame;
  // The run loop taken from the old frame stays registered until removed: hosts take the frame
  // away before they remove the view.
  if (isAttached()) hookRunLoop();
  return kResultOk;
}

void AM_VST3_ViewInterface::resizeEditor(float width, float height) {
  if (!mFrame) return;
  ViewRect rect{0, 0, std::int32_t(width), std::int32_t(height)};
  mFrame->resizeView(this, &rect);
  mEditor.resize(std::int32_t(width), std::int32_t(height), false);
}

void* AM_VST3_ViewInterface::getWindowHandle() {
  AM_WindowsWindow* window = mEditor.window();
  return window ? reinterpret_cast<void*>(std::uintptr_t(window->windowId())) : nullptr;
}

void AM_VST3_ViewInterface::hookRunLoop() {
  if (mRunLoop || !mFrame || !mEditor.isOpen()) return;
  IRunLoop* loop = queryAs<IRunLoop>(mFrame);
  if (!loop) {
    debugPrintf("VST3 editor: the host's frame offers no run loop, the editor stands still");
    return;
  }
  mRunLoop = loop;
  mTimerRegistered = loop->registerTimer(&mTimerHandler, kTimerMs) == kResultOk;
  mDescriptorRegistered =
      loop->registerEventHandler(&mDescriptorHandler, mEditor.connectionFd()) == kResultOk;
  if (!mTimerRegistered) debugPrintf("VST3 editor: the host's run loop refused the timer");
}

void AM_VST3_ViewInterface::unhookRunLoop() {
  if (!mRunLoop) return;
  if (mTimerRegistered) mRunLoop->unregisterTimer(&mTimerHandler);
  if (mDescriptorRegistered) mRunLoop->unregisterEventHandler(&mDescriptorHandler);
  mTimerRegistered = false;
  mDescriptorRegistered = false;
  IRunLoop* loop = mRunLoop;
  mRunLoop = nullptr;
  loop->release();
}

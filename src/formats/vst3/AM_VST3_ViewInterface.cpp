#include "AM_VST3_ViewInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_AGG_TextField.h"
#include "AM_AGG_ViewMan.h"
#include "AM_AudioMan.h"
#include "AM_ChangedParameterSet.h"
#include "AM_DebugLog.h"
#include "AM_EditorKeys.h"
#include "AM_ParameterAccess.h"
#include "AM_VST3_Processor.h"
#include "AM_ViewPresetList.h"
#include "AM_WindowsWindow.h"
#include "ParameterInfo.h"
#include "ProcessDescription.h"

using namespace vst3;
using AM_STD::debugPrintf;

namespace {

// Flags of records the push after a preset leaves out (internal, hidden and transient kinds).
constexpr std::uint32_t kNoPushFlags = 0x100u | 0x400u | 0x10000000u;
// The longest preset file text read from "PFile".
constexpr std::size_t kMaxPresetFileText = 255;
// The program file's name field (NUL included) and header size before the state.
constexpr std::size_t kProgramNameField = 28;
constexpr std::size_t kProgramHeader = 60;

void putBigEndian(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) out[at + std::size_t(b)] = std::uint8_t(value >> (24 - 8 * b));
}

void putTag(std::vector<std::uint8_t>& out, std::size_t at, const char (&tag)[5]) {
  std::memcpy(out.data() + at, tag, 4);
}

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

AM_VST3_ViewInterface::AM_VST3_ViewInterface(AM_VST3_Processor* processor)
    : mProcessor(processor), mEditor(*this, processor ? &processor->changedParameters() : nullptr) {
  debugPrintf("AM_Base_View_Interface::AM_Base_View_Interface()");
  mTimerHandler.view = this;
  mDescriptorHandler.view = this;
}

AM_VST3_ViewInterface::~AM_VST3_ViewInterface() {
  closeEditor();
  if (mFrame) mFrame->release();
  mFrame = nullptr;
  debugPrintf("AM_Base_View_Interface::~AM_Base_View_Interface()");
}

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

void AM_VST3_ViewInterface::TimerHandler::onTimer() { view->mEditor.drive().timerTick(); }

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

tresult AM_VST3_ViewInterface::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
  AM_AGG_ViewMan* viewMan = mEditor.viewMan();
  if (!viewMan) return kResultFalse;
  const std::int32_t word = editorModifiers(modifiers);
  if (keyCode == 0 && key != 0) {
    const CharacterKey character = characterKey(key);
    if (character.keysym == 0) return kResultFalse;
    if (viewMan->editorTextKey(character.keysym, character.typed, word)) return kResultTrue;
    return character.code != 0 && viewMan->editorKeyEvent(character.code, word) ? kResultTrue
                                                                                : kResultFalse;
  }
  const std::int32_t code = editorKeyCode(keyCode);
  if (code == 0) return kResultFalse;
  return viewMan->editorKeyEvent(code, word) ? kResultTrue : kResultFalse;
}

tresult AM_VST3_ViewInterface::onKeyUp(char16 key, int16 keyCode, int16) {
  if (!mEditor.viewMan()) return kResultFalse;
  const bool known =
      keyCode == 0 && key != 0 ? characterKey(key).keysym != 0 : editorKeyCode(keyCode) != 0;
  return known ? kResultTrue : kResultFalse;
}

AM_VST3_ViewInterface::CharacterKey AM_VST3_ViewInterface::characterKey(char16 key) {
  CharacterKey out;
  const std::uint32_t c = key;
  switch (c) {
    case 8:
      out.keysym = AM_AGG_TextField::kKeyBackSpace;
      return out;
    case 9:
      out.keysym = AM_AGG_TextField::kKeyTab;
      return out;
    case 10:
    case 13:
      out.keysym = AM_AGG_TextField::kKeyReturn;
      out.code = 13;
      return out;
    case 27:
      out.keysym = AM_AGG_TextField::kKeyEscape;
      out.code = 27;
      return out;
    case 127:
      out.keysym = AM_AGG_TextField::kKeyDelete;
      return out;
    default:
      break;
  }
  if (c < 32 || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c < 0xE000)) return out;
  // X's keysyms: Latin-1 as their code, the rest of the BMP as 0x01000000 + the code.
  out.keysym = c < 0x100 ? c : 0x01000000u | c;
  if (c < 0x80) {
    out.typed[0] = char(c);
  } else if (c < 0x800) {
    out.typed[0] = char(0xC0 | (c >> 6));
    out.typed[1] = char(0x80 | (c & 0x3F));
  } else {
    out.typed[0] = char(0xE0 | (c >> 12));
    out.typed[1] = char(0x80 | ((c >> 6) & 0x3F));
    out.typed[2] = char(0x80 | (c & 0x3F));
  }
  out.code = c == ' ' ? 32 : editorKeyCodeForKeysym(c < 0x80 ? c : 0);
  return out;
}

std::int32_t AM_VST3_ViewInterface::editorKeyCode(int16 keyCode) {
  const std::int32_t low = std::int32_t(std::uint16_t(keyCode) & 0xFFu);
  // Letters and digits: their ASCII code + 80.
  if (low >= 128) return low - 80;
  switch (keyCode) {
    case 4:
      return 13;  // return
    case 6:
      return 27;  // escape
    case 7:
      return 32;  // space
    case 11:
      return 28;  // left
    case 12:
      return 30;  // up
    case 13:
      return 29;  // right
    case 14:
      return 31;  // down
    case 40:
      return 'g';  // F1
    case 41:
      return 'c';  // F2
    case 42:
      return 's';  // F3
    case 43:
      return 'i';  // F4
    case 44:
      return 'h';  // F5
    default:
      return 0;
  }
}

std::int32_t AM_VST3_ViewInterface::editorModifiers(int16 modifiers) {
  // The host's bits: Shift 1, Alt 2, Command 4 (Ctrl off the Mac), Control 8. Linux hosts are not
  // agreed on which of the last two Ctrl sets, so both are Control.
  const auto bits = std::uint32_t(std::uint16_t(modifiers));
  std::int32_t word = 0;
  if (bits & 1u) word |= 1;
  if (bits & (4u | 8u)) word |= 4;
  if (bits & 2u) word |= 8;
  return word;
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
  IRunLoop* loop = nullptr;
  if (mFrame->queryInterface(IRunLoop::iid.data(), reinterpret_cast<void**>(&loop)) != kResultOk ||
      !loop) {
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

// --- The view interface -------------------------------------------------------------------------

AM_AudioMan* AM_VST3_ViewInterface::engine() const {
  return mProcessor ? mProcessor->engine() : nullptr;
}

AM_IParameterProvider* AM_VST3_ViewInterface::getAudioMan() { return engine(); }

void AM_VST3_ViewInterface::attachViewMan(AM_ViewMan* viewMan) {
  if (AM_AudioMan* audioMan = engine()) {
    copyModuleTable(*audioMan);
    copyParameterTable(*audioMan);
    // The host's numbering is the engine's (ordered by revision, not by index).
    std::vector<std::int32_t> map(std::size_t(std::max(audioMan->getNumParameters(true), 0)), -1);
    const std::int32_t count = audioMan->getNumAllParameters();
    for (std::int32_t index = 0; index < count; ++index) {
      const std::int32_t published = publishedIndex(index);
      if (published >= 0 && std::size_t(published) < map.size())
        map[std::size_t(published)] = index;
    }
    setAutomationMap(std::move(map));
    if (const ::ParameterInfo* selector = findWidestModulationSelector())
      createModulatorList(selector);
  }
  AM_View_Interface::attachViewMan(viewMan);
}

std::int32_t AM_VST3_ViewInterface::publishedIndex(std::int32_t index) {
  AM_AudioMan* audioMan = engine();
  const ::ParameterInfo* record = getParameterInfo(index, false);
  if (!record || !audioMan || !(AM_ParameterAccess::loadFlags(record->flags) & k_automatable) ||
      valueKind(record->valueType) == k_chunk)
    return -1;
  return audioMan->getAutomatableIndex(index);
}

void AM_VST3_ViewInterface::view_setParameter(std::int32_t index, void* value) {
  AM_AudioMan* audioMan = engine();
  const ::ParameterInfo* record = getParameterInfo(index, false);
  if (audioMan && record && value) {
    if (valueKind(record->valueType) == k_chunk) {
      audioMan->setParameterValueComplex(index, value, std::int32_t(record->maxValue));
    } else {
      const float plain = *static_cast<const float*>(value);
      audioMan->setParameterValue(index, plain, false);
      IComponentHandler* handler = mProcessor->componentHandler();
      const std::int32_t published = publishedIndex(index);
      if (handler && published >= 0)
        notifyHostInEdit(index, [&] {
          handler->performEdit(ParamID(published), AM_VST3_Processor::toNormalized(*record, plain));
        });
    }
  }
  // The echo to the other controls; it also runs the framework's LED and page switches.
  AM_View_Interface::view_setParameter(index, value);
}

void AM_VST3_ViewInterface::extern_setParameter(std::int32_t index, void* value, bool automatable) {
  if (!isAttached()) return;
  AM_View_Interface::extern_setParameter(index, value, automatable);
}

void AM_VST3_ViewInterface::hostChangedParameter(std::int32_t index) {
  if (isAttached() && mEditorThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    extern_setParameter(index, getParameterValuePointer(index), false);
  } else if (mProcessor) {
    mProcessor->changedParameters().mark(index);
  }
}

void* AM_VST3_ViewInterface::getParameterValuePointer(std::int32_t index) {
  AM_AudioMan* audioMan = engine();
  if (!audioMan) return nullptr;
  const ::ParameterInfo* record = getParameterInfo(index, false);
  if (record && valueKind(record->valueType) == k_chunk)
    return audioMan->getParameterValueComplex(index);
  mValueHolder = index < 0 ? 0.0f : audioMan->getParameterValue(index, false);
  if (record && record->valueType == k_int) mValueHolder = std::floor(mValueHolder + 0.5f);
  return &mValueHolder;
}

void AM_VST3_ViewInterface::getParameterValueText(std::int32_t index, const void* value,
                                                  char (&out)[32]) {
  const ::ParameterInfo* record = getParameterInfo(index, false);
  AM_AudioMan* audioMan = engine();
  if (!record || !audioMan || record->valueType != k_int) {
    AM_View_Interface::getParameterValueText(index, value, out);
    return;
  }
  const void* shown = value ? value : getParameterValuePointer(index);
  const float n = std::floor(*static_cast<const float*>(shown) + 0.5f);
  const char* name = audioMan->getValueStringForValue(index, n, false);
  if (name && std::strcmp(name, "n/a") != 0)
    std::snprintf(out, sizeof out, "%s", name);
  else
    std::snprintf(out, sizeof out, "%d", std::int32_t(n));
}

void AM_VST3_ViewInterface::setParameterEditing(std::int32_t index, bool begin) {
  IComponentHandler* handler = mProcessor ? mProcessor->componentHandler() : nullptr;
  const std::int32_t published = publishedIndex(index);
  if (!handler || published < 0) return;
  if (begin)
    handler->beginEdit(ParamID(published));
  else
    handler->endEdit(ParamID(published));
}

bool AM_VST3_ViewInterface::splitPresetFileName(const std::string& text, std::string& name,
                                                std::string& extension) {
  if (text.size() <= 4) return false;
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) {
    name = text;
    extension.clear();
  } else {
    name = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
  return true;
}

void AM_VST3_ViewInterface::presentPresetChanged() {
  const ::ParameterInfo* file = findParameter("PCore", "PFile");
  AM_ViewPresetList* presets = findPresetList("Presets");
  if (!file || !presets) return;
  const auto* text = static_cast<const char*>(getParameterValuePointer(file->ParamID));
  if (!text) return;
  const std::size_t capacity = file->maxValue >= 1.0f ? std::size_t(file->maxValue) : 0;
  const std::string stored(text, strnlen(text, std::min(kMaxPresetFileText, capacity)));
  std::string name, extension;
  if (!splitPresetFileName(stored, name, extension)) return;
  debugPrintf("AM_VST3_ViewInterface::presentPresetChanged %s %s", name.c_str(), extension.c_str());
  presets->setPendingPreset(name, extension);
}

void AM_VST3_ViewInterface::nativePresetChanged(const char*) {
  debugPrintf("AM_VST3_ViewInterface::nativePresetChanged");
  presentPresetChanged();
}

void AM_VST3_ViewInterface::setStateInfo(const void* data, std::int32_t size,
                                         const char* moduleName) {
  const std::string module = moduleName ? moduleName : "";
  debugPrintf("AM_VST3_ViewInterface::setStateInfo called! inModuleName %s", module.c_str());
  mIgnorePresetNotification = true;
  AM_AudioMan* audioMan = engine();
  if (!audioMan || !data || size <= 0) return;
  // A module preset loads into the module it names (the part before the first "/").
  const ::ParameterInfo* select = nullptr;
  AM_ViewPresetList* list = findPresetList(module.c_str());
  if (list && list->presetListKind() == AM_ViewPresetList::kKindModule && getModuleCount() > 0) {
    const std::string owner = module.substr(0, module.find('/'));
    if (const AM_ModuleDescription* description = findModuleInfo(owner.c_str()))
      if ((select = findParameter("PCore", "SelMod")))
        audioMan->setParameterValue(select->ParamID, float(description->moduleId), false);
  }
  audioMan->setStateInfo(static_cast<const char*>(data), size, 0);
  if (select) audioMan->setParameterValue(select->ParamID, 0.0f, false);
  // Every value to the controls, and the host reads them again.
  const std::int32_t count = getNumAllParameters();
  for (std::int32_t index = 0; index < count; ++index) {
    const ::ParameterInfo* record = getParameterInfo(index, false);
    if (!record || record->valueType == k_meter || (record->flags & kNoPushFlags)) continue;
    extern_setParameter(index, getParameterValuePointer(index), false);
  }
  if (mProcessor) mProcessor->noteParameterValuesChanged();
}

void AM_VST3_ViewInterface::externSetPresetName(const char* name) {
  if (AM_ViewPresetList* presets = findPresetList("Presets"))
    presets->setCurrentPreset(name ? name : "", ".fxp", 0);
  if (AM_AGG_ViewMan* viewMan = mEditor.viewMan()) viewMan->showPresetName();
  debugPrintf("externSetPresetName");
}

ProcessDescription AM_VST3_ViewInterface::processDescription() const {
  AM_AudioMan* audioMan = engine();
  return audioMan ? audioMan->getProcessDescription() : ProcessDescription{};
}

std::vector<std::uint8_t> AM_VST3_ViewInterface::exportProgramFile() {
  std::vector<std::uint8_t> out;
  AM_AudioMan* audioMan = engine();
  if (!audioMan) return out;
  std::int32_t length = 0;
  const AM_StateText state = audioMan->getStateInfo(length, 0, nullptr);
  if (!state || length <= 0 || std::size_t(length) > state->size()) return out;
  out.assign(kProgramHeader + std::size_t(length), 0);
  putTag(out, 0, "CcnK");
  putBigEndian(out, 4, std::uint32_t(length) + 52);
  putTag(out, 8, "FPCh");
  putBigEndian(out, 12, 1);
  putBigEndian(out, 16, audioMan->getPluginID());
  putBigEndian(out, 20, 1);
  putBigEndian(out, 24, std::uint32_t(std::max(audioMan->getNumParameters(true), 0)));
  std::string name;
  if (AM_ViewPresetList* presets = findPresetList("Presets")) name = presets->currentPresetName();
  if (name.empty()) name = "init";
  std::memcpy(out.data() + 28, name.data(), std::min(name.size(), kProgramNameField - 1));
  putBigEndian(out, 56, std::uint32_t(length));
  std::memcpy(out.data() + kProgramHeader, state->data(), std::size_t(length));
  return out;
}

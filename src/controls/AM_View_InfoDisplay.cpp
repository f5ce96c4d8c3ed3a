/*
 * Draws a small text panel that shows one of four things: a running job's progress, a drag hint,
 * the control or module record that last changed, or the preset name with version and host text as
 * fallback. Messages arriving in receive() fill the state, timer() counts it down and polls the
 * job and the mode parameter, and draw() asks mode() which of them wins. A click builds a menu
 * whose items carry encoded commands, and performEditMenuCommand() turns the chosen one into a
 * preset load, a parameter change or the init state. Preset files can also be dragged onto the
 * panel: dragOver() decides on an effect and drop() acts on the effect held in the session.
 */
#include "AM_View_InfoDisplay.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>

#include "AM_ArchiveProgress.h"
#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ModuleDescription.h"
#include "AM_PropertyLine.h"
#include "AM_UndoObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "ProcessDescription.h"

namespace {

const std::uint32_t kInfoDisplayIntegerTypes[] = {k_int};
const ParameterPortDescription kInfoDisplayPorts[4] = {
    {0, "integer", 1, kInfoDisplayIntegerTypes},
    {1, "MIDILearnMode", 1, kInfoDisplayIntegerTypes},
    {2, "MIDILearnType", 1, kInfoDisplayIntegerTypes},
    {3, "Display PAGES", 1, kInfoDisplayIntegerTypes}};
const char kInfoDisplayColourNames[3][32] = {"Background", "Border", "Text"};
const char kInfoDisplayGraphicNames[1][32] = {"Background"};
// These index kInfoDisplayColourNames, and draw() passes them to the box painting and to
// getColour(), so both lists must keep the same order.
enum : std::int32_t { kInfoDisplayBackground = 0, kInfoDisplayBorder = 1, kInfoDisplayText = 2 };

// Each menu item's value packs one of these kinds with an index. performEditMenuCommand() decodes
// the pair and branches on the kind, so the same index may be used again under another kind.
constexpr std::int32_t kKindOwn = AM_MenuCommand::kOwn;
constexpr std::int32_t kKindMode = AM_MenuCommand::kChooseIndex;
constexpr std::int32_t kKindParameter = AM_MenuCommand::kSetParameter;
// The code decides how receive() casts its untyped data pointer: a pair of strings for the drag
// hint, a shared pointer to a progress object for the job, a C string for the preset name. A
// sender must pass exactly that type.
constexpr std::int32_t kMessageDragHint = 61;
constexpr std::int32_t kMessageProgress = 62;
constexpr std::int32_t kMessagePresetName = 63;
constexpr std::int32_t kMessageRefresh = 70;
// dragOver() offers one of these two effects and drop() compares the session's effect with the
// second to know whether to copy the file first. They must therefore stay different from each
// other.
constexpr std::int32_t kEffectLoad = AM_DragDrop::kEffectCopy;
constexpr std::int32_t kEffectLoadAndCopy = AM_DragDrop::kEffectLink;

// The dragged preset files: the first files item of main presets, else of host presets.
const AM_Clipboard::Item* presetItem(const AM_DragDrop::Session& session) {
  const AM_Clipboard::Item* item =
      session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kMainPreset);
  return item ? item : session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kHostPreset);
}

// The position is the parameter value: entry k becomes own command 200 + k, and choosing it writes
// k to "ChLay". "mono" at position 6 is command 206 and writes 6, so reordering the names would
// change what each item sets.
const char* const kLayoutNames[9] = {"auto/surround", "multichannel",    "stereo 1+2",
                                     "stereo 3+4",    "stereo 5+6",      "stereo 7+8",
                                     "mono",          "stereo-surround", "mono-surround"};
// Works like the layout names but with commands from 300: "dry c + lfe" is command 302 and writes
// 2 to "SurrO".
const char* const kSurroundNames[3] = {"all channels", "no lfe", "dry c + lfe"};

// Valid UTF-8 (invalid sequences replaced), at most room - 1 bytes, cut between characters.
std::string cleanText(const std::string& text, std::size_t room) {
  // Invalid sequences are replaced before the length is tested, because the replacement can make
  // the text longer.
  std::string valid = utf8::replace_invalid(text);
  if (valid.size() < room) return valid;
  // The unsigned subtraction requires a room of at least 1. If the first byte cut off is a
  // continuation byte, the cut moves back to the start of its character: with room 4, "ab", a
  // two-byte letter and "c" make five bytes, the byte at 3 is a continuation, so only "ab"
  // remains.
  std::size_t length = room - 1;
  while (length > 0 && (static_cast<unsigned char>(valid[length]) & 0xC0) == 0x80) --length;
  valid.resize(length);
  return valid;
}

// Button action that replaces the current state at once, without asking. It keeps a plain pointer
// to the display, which is valid because the display's constructor hands the action to the display
// itself.
class InitPluginStateAction : public View_ButtonAction {
 public:
  InitPluginStateAction(AM_View_InfoDisplay* display, const char* name)
      : View_ButtonAction(display, name, 1), mDisplay(display) {}
  void perform(View_ButtonActionClient* /*client*/) override { mDisplay->loadInitState(); }

 protected:
  AM_View_InfoDisplay* mDisplay;  // the action is owned by the display
};

class InitPluginStateActionWithConfirm : public InitPluginStateAction {
 public:
  using InitPluginStateAction::InitPluginStateAction;
  // Only queues the box and returns; the state is untouched until the box's confirm handler runs.
  // Without view parts nothing happens.
  void perform(View_ButtonActionClient* /*client*/) override {
    if (AM_IViewParts* parts = mDisplay->viewParts())
      parts->session().queueMessageBox(
          std::make_unique<AM_View_InitPlugiStateMessageBox>(mDisplay->getViewMan(), mDisplay));
  }
};

}  // namespace

// --- the confirmation box ------------------------------------------------------------------------

AM_View_InitPlugiStateMessageBox::AM_View_InitPlugiStateMessageBox(AM_ViewMan* viewMan,
                                                                   AM_View_InfoDisplay* display)
    : AM_View_BaseModalMessageBox("Load Init Preset?", "Beware, current setting will be lost!",
                                  "OK", &ModalMessageBoxOptions::kTwoButtons, viewMan),
      mDisplayName(display ? display->getName() : "") {}

// The box remembers the display by name instead of by pointer, since the control may be gone by
// the time the user answers. The lookup starts at the root, and the cast makes a missing control
// or one of another type end without a load. mDone is set first, so it holds on each of these
// paths.
void AM_View_InitPlugiStateMessageBox::onConfirmButtonClicked() {
  mDone = 1;
  if (!mViewMan) return;
  if (auto* display = dynamic_cast<AM_View_InfoDisplay*>(
          AM_ViewControl::findControlByName(viewParts()->tree().getRoot(), mDisplayName.c_str())))
    display->loadInitState();
}

void AM_View_InitPlugiStateMessageBox::onDisagreeButtonClicked() {
  mDone = 1;
  AM_STD::debugPrintf("onDisagreeButtonClicked");
}

// --- the display ---------------------------------------------------------------------------------

const AM_ControlTraits AM_View_InfoDisplay::kTraits{
    .typeName = "InfoDisplay",
    .designMenuOrder = 600,
    .defaultWidth = 200,
    .defaultHeight = 24,
    .ports = kInfoDisplayPorts,
    .colourSlots = kInfoDisplayColourNames,
    .graphicSlots = kInfoDisplayGraphicNames,
    .messageFlags = AM_ViewMessage::kStateListenerMember,
    .inTimerChain = true};

// Sets up the traits, the four look properties and the two button actions, then builds the version
// text from the process description. Without a view manager there is no session to ask, so that
// last step is skipped.
AM_View_InfoDisplay::AM_View_InfoDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  // The position in mProperties is the index ownPropertyAt() answers to, and each entry points at
  // the member that the drawing code reads directly. Adding a property means changing the bound
  // checked there as well.
  mProperties[0] = AM_View_Property::makeFloat("bigFontScale", &mBigFontScale, 1, 5, 3, 0.1f);
  mProperties[1] = AM_View_Property::makeFloat("topOffset", &mTopOffset, -1, 1, 0.05f, 0.01f);
  mProperties[2] = AM_View_Property::makeFloat("bottomOffset", &mBottomOffset, -1, 1, 0.52f, 0.01f);
  mProperties[3] = AM_View_Property::makeFloat("bigOffset", &mBigOffset, -1, 1, -0.1f, 0.01f);
  addAction(std::make_unique<InitPluginStateAction>(this, "init plugin state"));
  addAction(std::make_unique<InitPluginStateActionWithConfirm>(this, "init plugin state confirm"));
  if (viewMan) {
    const ProcessDescription& process = viewParts()->session().getProcessDescription();
    const std::int32_t v = process.versionCode;
    // The version code holds one number per byte, the major one in bits 16 to 23: 0x010203 gives
    // "1.2.3". Bits above 23 are masked away.
    setVersionText(AM_STD::format("%s %d.%d.%d", process.productName, v >> 16 & 0xFF, v >> 8 & 0xFF,
                                  v & 0xFF));
  }
  // A steady clock is used because pollJob() subtracts two readings; a change of the system time
  // must not shorten or stretch the time a finished job stays on show.
  mClock = [] {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

AM_View_InfoDisplay::~AM_View_InfoDisplay() = default;

AM_View_Property* AM_View_InfoDisplay::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < 4 ? &mProperties[index] : nullptr;
}

void AM_View_InfoDisplay::setVersionText(const std::string& text) {
  mVersionText = cleanText(text, kVersionRoom);
}

void AM_View_InfoDisplay::setHostText(const std::string& text) {
  mHostText = cleanText(text, kHostRoom);
}

// The order of the tests is the priority: a job hides a drag hint, which hides a changed record,
// which hides the idle display. The lower states are kept meanwhile and show again once the upper
// one ends.
AM_View_InfoDisplay::Mode AM_View_InfoDisplay::mode() const {
  if (mJob) return Mode::kJob;
  if (!mDragHint.empty()) return Mode::kDragHint;
  if (mHoverCountdown > 0) return Mode::kHover;
  return Mode::kIdle;
}

// --- messages, binding, ticks
// ----------------------------------------------------------------------

void AM_View_InfoDisplay::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                  void* data) {
  // Cases that return have dealt with the message completely; those that break go on to the base
  // class at the end.
  switch (code) {
    case AM_ViewMessage::kStateRecordChanged:
      // Just after a preset change the controls report the values it set: only the edit info
      // is news then.
      if ((mStartupDelay == 0 || argument == 1) && argument >= 0 && argument < 32 &&
          (mInfoMask >> argument & 1u)) {
        // Reached only for a record whose bit is set in mInfoMask: with mask 1, record 0 is shown
        // and record 1 is not. Limiting the argument to 0 to 31 keeps the shift defined. Each
        // accepted change restarts the full countdown.
        mShownRecord = argument;
        mHoverCountdown = kHoverTicks;
        invalidate();
      }
      // The message is passed along the listener chain even when this display ignored the record,
      // so listeners behind it do not depend on this display's mask.
      if (AM_ViewControl* next = nextStateListener()) next->receive(sender, code, argument, data);
      return;
    case kMessageDragHint: {
      // data: the hint text, its "%1" replaced by the second text (argument: unused).
      const auto* texts = static_cast<const std::pair<std::string, std::string>*>(data);
      // Null data therefore means that the hint is over, and mode() falls back to the next state.
      // Only the first "%1" is replaced.
      mDragHint.clear();
      if (texts) {
        mDragHint = texts->first;
        const std::size_t at = mDragHint.find("%1");
        if (at != std::string::npos) mDragHint.replace(at, 2, texts->second);
      }
      invalidate();
      return;
    }
    case kMessageProgress: {
      const auto* job = static_cast<const std::shared_ptr<AM_FileArchive::Progress>*>(data);
      // Copying the shared pointer keeps the progress object alive for as long as it is displayed,
      // even if the sender drops its own. Null data ends the job display at once. Clearing
      // mJobDone makes the linger time start afresh for a new job.
      mJob = job ? *job : nullptr;
      mJobDone = false;
      mJobText.clear();
      invalidate();
      return;
    }
    case kMessagePresetName: {
      const char* name = static_cast<const char*>(data);
      const std::string text = name ? name : "";
      // Font size and alignment are worked out again only for a different name; drawIdle() does
      // that on its next pass, as measuring needs a drawing context.
      if (text != mPresetName) mMeasure = true;
      mPresetName = text;
      // Ends a shown record so that the new preset name is visible right away instead of after the
      // rest of the countdown.
      mHoverCountdown = 0;
      invalidate();
      if (AM_ViewControl* next = nextStateListener()) next->receive(sender, code, argument, data);
      readCurrentMode();
      // From now until timer() has counted this down, records other than 1 are ignored, so the
      // flood of reports that follows a preset load does not cover its name.
      mStartupDelay = kStartupTicks;
      return;
    }
    case kMessageRefresh:
      mStartupDelay = kStartupTicks;
      break;
    default:
      break;
  }
  AM_View_FontControl::receive(sender, code, argument, data);
}

void AM_View_InfoDisplay::connectParameterPort(std::int32_t port, const ParameterInfo* p) {
  AM_View_Interface* provider = viewInterface();
  if (p && provider && valueKind(p->valueType) == k_int && port >= 0 && port <= 2) {
    std::vector<std::string> names;
    // The count is taken in double so that extreme limits do not overflow, and the loop runs only
    // for 1 to 4096 values. Limits 0 and 3 give four names.
    const double count = double(p->maxValue) - double(p->minValue) + 1.0;
    for (std::int32_t i = 0; count >= 1.0 && count <= 4096.0 && i < std::int32_t(count); ++i) {
      const float v = p->minValue + float(i);
      char text[32] = {};
      provider->getParameterValueText(p->ParamID, &v, text);
      names.emplace_back(text);
      // The highest value is marked as the native mode: with four values, entries 0 to 2 end in "
      // mode" and entry 3 in " mode (native)". drawIdle() relies on the space when it cuts the
      // name down to its first word.
      if (port == 0) names.back() += i + 1 == std::int32_t(count) ? " mode (native)" : " mode";
    }
    if (port == 0) {
      mModeNames = std::move(names);
      mHighestMode = roundToInt(p->maxValue);
    }
  }
  AM_ViewControl::connectParameterPort(port, p);
}

void AM_View_InfoDisplay::visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) {
  AM_View_FontControl::visibilityOwn(visible, layerMask, withSiblings);
  AM_View_Interface* provider = viewInterface();
  // The parameters are looked up when the control is shown, not when it is built, as the value
  // provider may not be there earlier. A port that is already bound is left as it is.
  if (!visible || !provider) return;
  if (!getParamInfo(1)) {
    connectParameterPort(1, provider->findParameter("PCore", "MidiL"));
    connectParameterPort(2, provider->findParameter("PCore", "MidiT"));
  }
  if (!getParamInfo(3)) connectParameterPort(3, provider->findParameter("PCore", "PagesOn"));
}

// Keeps the last known mode when port 0 is not bound. It is called from the timer, after a preset
// change and before the mode menu is built, so that the check mark matches the present value.
void AM_View_InfoDisplay::readCurrentMode() {
  if (!getParamInfo(0)) return;
  mCurrentMode = roundToInt(getValue(0));
}

void AM_View_InfoDisplay::pollJob() {
  if (!mJob) return;
  const std::string text = mJob->currentMessage();
  // Progress is treated as a percentage and rounded, so small steps cause no redraw: 41.6 and 42.3
  // both become 42. The values are copied into members because drawJob() reads only those, never
  // the job.
  const float progress = std::round(mJob->fraction());
  const bool changed = text != mJobText || std::fabs(progress - mJobProgress) > 0.1f;
  mJobText = text;
  mJobCount = mJob->total();
  mJobIndex = mJob->current();
  mJobProgress = progress;
  // The first tick that finds the job done only notes the time. Later ticks compare against it and
  // release the job after kJobLingerMs, so that the final state can still be read.
  if (mJob->isDone()) {
    const double now = mClock ? mClock() : 0.0;
    if (!mJobDone) {
      mJobDone = true;
      mJobDoneAt = now;
    } else if (now - mJobDoneAt >= kJobLingerMs) {
      mJob.reset();
      invalidate();
      return;
    }
  }
  if (changed) invalidate();
}

// Drives all timed state. The startup delay and the hover countdown stop at 0, and the redraw for
// the hover comes just once, on the tick that reaches 0.
void AM_View_InfoDisplay::timer() {
  if (mStartupDelay > 0) --mStartupDelay;
  if (mHoverCountdown > 0 && --mHoverCountdown == 0) invalidate();
  // The poll fires when the counter falls below 0, so a counter of 10 leads to a read on the
  // eleventh tick. While port 0 is unbound the counter is not reset, and the first tick after
  // binding reads at once. A hidden control skips the read but still restarts the counter.
  if (--mModePoll < 0 && getParamInfo(0)) {
    const std::int32_t before = mCurrentMode;
    if (isVisible(true)) readCurrentMode();
    if (mCurrentMode != before) invalidate();
    mModePoll = kModePollTicks;
  }
  pollJob();
}

// Moving the pointer onto the display dismisses the shown record early and brings back the idle
// text. The event is reported as not handled.
bool AM_View_InfoDisplay::mouseEntered(const AM_Point& /*point*/) {
  if (mHoverCountdown != 0) {
    mHoverCountdown = 0;
    invalidate();
  }
  return false;
}

AM_ViewControl* AM_View_InfoDisplay::controlInPointOwn(const AM_Point& point, bool relative,
                                                       AM_ViewControl* candidate) {
  AM_ViewControl* hit = AM_View_FontControl::controlInPointOwn(point, relative, candidate);
  // The strip is considered only if the base class found nothing new, so a real hit is never
  // overridden. In design mode the strip is off and the control can be picked only by its true
  // bounds.
  if (hit != candidate || !mChannel || (getFlags() & kFlagEditable) || !isVisible(true)) return hit;
  // With channel settings the line also answers a strip below it.
  const AM_Rect& b = mBounds;
  // With y 10 and height 24 the strip covers points above 34 and up to 46.
  if (point.x >= b.x && point.x <= b.x + b.width && point.y > b.y + b.height &&
      point.y <= b.y + b.height + 12.0f)
    return this;
  return hit;
}

// --- menus
// -----------------------------------------------------------------------------------------

void AM_View_InfoDisplay::setCoreParameter(const char* name, float value) {
  // Without a provider, or when "PCore" has no parameter of this name, the call does nothing. The
  // value is written without an undo step.
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* p = provider ? provider->findParameter("PCore", name) : nullptr;
  if (!p) return;
  float v = value;
  provider->view_setParameter(p->ParamID, &v);
}

// Builds the whole menu between beginMenu() and showMenu(). A plain click lists the presets of the
// current folder; a context click offers the MIDI settings, the channel settings and the modes
// instead. "init" appears in both. In design mode or without a view manager the click is declined.
bool AM_View_InfoDisplay::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if ((getFlags() & kFlagEditable) || !mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  AM_View_Interface* provider = v.values();
  const bool ctrl = modifierHeld(modifiers, AM_Modifier::kContextClick);
  v.menus().beginMenu(this, point, 0);
  bool added = false;
  const auto separator = [&] {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  };
  // Adds one item per whole value of the port's parameter. The value travels in the command index
  // and the parameter description in the item's data, so performEditMenuCommand() can set any
  // parameter without knowing the port.
  const auto addValues = [&](std::int32_t submenu, std::int32_t port) {
    const ParameterInfo* p = getParamInfo(port);
    if (!p || !provider) return;
    const std::int32_t current = roundToInt(getValue(port));
    for (std::int32_t i = std::int32_t(p->minValue); float(i) <= p->maxValue; ++i) {
      char text[32] = {};
      const float value = float(i);
      provider->getParameterValueText(p->ParamID, &value, text);
      v.menus().addMenuItem(submenu, AM_MenuCommand::encode(kKindParameter, i), text, 0,
                            AM_ViewMenuItem::checkedIf(i == current), AM_ViewMenuItem::dataOf(p));
    }
  };
  // The submenu is left out when the window already has a control named "MidiLearnPane".
  if (!AM_ViewControl::findControlByName(v.tree().getRoot(), "MidiLearnPane")) {
    if (ctrl && getParamInfo(1) && getParamInfo(2)) {
      const std::int32_t midi = v.menus().addSubMenu(0, "MIDI Controllers", 0, false);
      addValues(midi, 1);
      v.menus().addMenuItem(midi, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
      addValues(midi, 2);
      if (const ParameterInfo* pages = getParamInfo(3)) {
        v.menus().addMenuItem(midi, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
        const bool on = roundToInt(getValue(3)) == 1;
        // The command carries the value to be set, not the present one: when pages are on, the
        // item is checked and choosing it writes 0.
        v.menus().addMenuItem(midi,
                              on ? AM_MenuCommand::encode(kKindParameter, 0)
                                 : AM_MenuCommand::encode(kKindParameter, 1),
                              "Show Midi pages", 0, AM_ViewMenuItem::checkedIf(on),
                              AM_ViewMenuItem::dataOf(pages));
      }
      separator();
      added = true;
    } else {
      AM_STD::debugPrintf(
          "( inModifiers & AM_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 ].ParamInfo != "
          "NULL ) false");
    }
  }
  // The presets of the browser's current folder, each item carrying its path's position.
  mPresetPaths.clear();
  AM_ViewPresetList* list = provider ? provider->findPresetList("Presets") : nullptr;
  if (!ctrl && list) {
    const std::vector<AM_ViewPresetList::FolderPreset> presets = list->currentFolderPresets();
    const std::int32_t current = list->currentPresetIndex();
    for (std::size_t i = 0; i < presets.size(); ++i) {
      // Paths and items grow in the same loop, so the item's data i is also the index into
      // mPresetPaths. All preset items share own command 2 and differ only in that data.
      mPresetPaths.push_back(presets[i].path);
      v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindOwn, 2), presets[i].name.c_str(), 0,
                            AM_ViewMenuItem::checkedIf(std::int32_t(i) == current), i);
      added = true;
    }
  }
  if (added) separator();
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindOwn, 400), "init", 0, 0, 0);
  bool channelItems = false;
  if (mChannel && ctrl && provider) {
    // An engine setting's choices after a separator, own commands from first on, the one the
    // engine holds now checked.
    const auto settingItems = [&](const ParameterInfo& setting, std::int32_t first,
                                  const auto& names) {
      separator();
      const void* now = provider->getParameterValuePointer(setting.ParamID);
      // If the engine offers no value pointer, the default value decides which item is checked.
      const std::int32_t current =
          roundToInt(now ? *static_cast<const float*>(now) : setting.defaultValue);
      for (std::int32_t k = 0; k < std::int32_t(std::size(names)); ++k)
        v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindOwn, first + k), names[k], 0,
                              AM_ViewMenuItem::checkedIf(k == current), 0);
    };
    if (const ParameterInfo* layout = provider->findParameter("PCore", "ChLay")) {
      settingItems(*layout, 200, kLayoutNames);
      channelItems = true;
      // The surround choices are nested here, so they are offered only when the engine also has
      // the layout parameter.
      if (const ParameterInfo* surround = provider->findParameter("PCore", "SurrO"))
        settingItems(*surround, 300, kSurroundNames);
    }
  }
  if (ctrl && getParamInfo(0)) {
    const ParameterInfo* p = getParamInfo(0);
    if (added || channelItems) separator();
    readCurrentMode();
    for (std::int32_t i = 0; i < std::int32_t(mModeNames.size()); ++i) {
      // The command holds the position in the name list, while the check mark compares real
      // values. With a minimum of 1, item 0 stands for value 1; performEditMenuCommand() adds the
      // minimum back.
      const std::int32_t value = std::int32_t(p->minValue) + i;
      v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindMode, i),
                            mModeNames[std::size_t(i)].c_str(), 0,
                            AM_ViewMenuItem::checkedIf(value == mCurrentMode), 0);
    }
  }
  v.menus().showMenu();
  return true;
}

bool AM_View_InfoDisplay::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                 std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A menu closed without a choice still counts as handled, and the paths collected for it are
  // dropped.
  if (chosen == 0 || !item) {
    mPresetPaths.clear();
    return true;
  }
  const auto [kind, index] = AM_MenuCommand::decode(item->value);
  // The owner tag has to be tested along with the kind: own command 2 means "edit info" in the
  // design menu but a preset in the click menu.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && kind == kKindOwn) {
    if (index == 1 || index == 2) {
      // The two command numbers are also the mask bits, so the exclusive or toggles just one of
      // them: mask 3 with command 2 becomes 1.
      mInfoMask ^= std::uint32_t(index);
      return true;
    }
    if (index == 100) {
      mChannel = !mChannel;
      return true;
    }
  }
  if (ownerTag == 0 && kind == kKindOwn) {
    if (index == 2) {
      // The item's position is checked against the paths of this menu.
      AM_View_Interface* provider = viewInterface();
      AM_ViewPresetList* list = provider ? provider->findPresetList("Presets") : nullptr;
      if (list && item->dataA < mPresetPaths.size())
        list->loadPresetFromPath(mPresetPaths[std::size_t(item->dataA)]);
      mPresetPaths.clear();
    }
    if (index == 400) loadInitState();
    if (index >= 200 && index <= 209) setCoreParameter("ChLay", float(index - 200));
    if (index >= 300 && index <= 309) setCoreParameter("SurrO", float(index - 300));
    return true;
  }
  if (ownerTag == 0 && kind == kKindMode && getParamInfo(0)) {
    float v = float(index) + getParamInfo(0)->minValue;
    setValue(0, &v);
    // Brings the next mode poll forward to at most eleven ticks away, so the display soon picks up
    // the new mode. A poll that is due earlier stays as it is.
    mModePoll = std::min(mModePoll, 10);
    return true;
  }
  if (ownerTag == 0 && kind == kKindParameter && mViewMan) {
    const auto* p = item->dataPointer<const ParameterInfo>();
    AM_View_Interface* provider = viewParts()->values();
    if (p && provider) {
      // The undo entry is pushed before the value changes, so that it can capture the old one, and
      // committed after the write.
      viewParts()->undos().pushParameterUndo(*p);
      float v = float(index);
      provider->view_setParameter(p->ParamID, &v);
      viewParts()->undos().commitUndo();
    }
    return true;
  }
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// Fills the design menu with the font items and this control's own switches. With open false the
// menu is built but not shown, and the call still reports success.
bool AM_View_InfoDisplay::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  addFontMenuItems();
  AM_IViewParts& v = *viewParts();
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindOwn, 1), "parameter info", 0,
                        AM_ViewMenuItem::checkedIf(mInfoMask & 1u), 0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindOwn, 2), "edit info", 0,
                        AM_ViewMenuItem::checkedIf(mInfoMask & 2u), 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindOwn, 100), "channel info", 0,
                        AM_ViewMenuItem::checkedIf(mChannel), 0);
  return open ? v.menus().showMenu() : true;
}

// --- the init state
// --------------------------------------------------------------------------------

std::string AM_View_InfoDisplay::cleanAuthorName(const char* author) {
  // A null author gives an empty text. Repairing the encoding first lets the loop work byte by
  // byte, since the bytes it tests for are plain ASCII and cannot occur inside a longer UTF-8
  // character.
  std::string in = utf8::replace_invalid(std::string(author ? author : ""));
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '\'') continue;  // would end the quoted value
    // The cast matters: where char is signed, the bytes of multi-byte characters are negative and
    // would count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      out += ' ';  // a line of its own could be read as a parameter line
      continue;
    }
    out += c;
    // "*/" would end the comment, "<?" starts a section of the state text.
    if ((c == '*' && i + 1 < in.size() && in[i + 1] == '/') ||
        (c == '<' && i + 1 < in.size() && in[i + 1] == '?'))
      out += ' ';
  }
  // The cut comes last because the spaces added above can lengthen the text; at most 255 bytes
  // remain.
  return cleanText(out, 256);
}

// Both forms end in the same "#cm=main" section. A null or empty author leaves out the whole meta
// block instead of writing an empty name.
std::string AM_View_InfoDisplay::initStateText(const char* author) {
  if (!author || !*author) return "\n#cm=main\nCcOp=100.00\n \n";
  return "\n/*@meta\nAuthor:\n'" + cleanAuthorName(author) + "'\n*/\n#cm=main\nCcOp=100.00\n \n";
}

// Loads the init state as a single undo step. Both early returns come before pushUndo(), so a
// pushed undo always reaches commitUndo(); a new return in between would leave it open.
void AM_View_InfoDisplay::loadInitState() {
  if (!mViewMan) return;
  AM_IViewParts& v = *viewParts();
  AM_View_Interface* provider = v.values();
  if (!provider) return;
  // Captures the state from the root of the control tree, and must run before the first parameter
  // below is changed.
  v.undos().pushUndo(new AM_ViewControl_StateUndo(&v, v.tree().getRoot()));
  if (const ParameterInfo* file = provider->findParameter("PCore", "PFile")) {
    provider->setStringParameter(file, AM_STD::format("....%s", "qvp").c_str());
    provider->presentPresetChanged();
  }
  if (const ParameterInfo* folder = provider->findParameter("PCore", "PFold")) {
    provider->setStringParameter(folder, "/");
    provider->presentPresetChanged();
  }
  const char* author = v.session().getAuthorName();
  const std::string state = initStateText(author);
  // The length includes the terminating zero, hence the + 1. The parameters are refreshed only
  // afterwards, so that they are read from the new state.
  provider->setStateInfo(state.c_str(), std::int32_t(state.size() + 1), "Presets");
  provider->refreshAllParameters();
  provider->messageToInterCom("AudioMan", "SET_PLUGIN_INIT_STATE", cleanAuthorName(author).c_str());
  v.undos().commitUndo();
}

// --- drawing
// ---------------------------------------------------------------------------------------

AM_Rect AM_View_InfoDisplay::line(float offset) const {
  // The offset is a fraction of the control's height: with height 24, 0.5 moves the line down by
  // 12 and -0.1 moves it up by 2.4. The rectangle keeps its full height and so may reach outside
  // the bounds; the clip set in draw() trims it.
  return {mBounds.x, mBounds.y + offset * mBounds.height, mBounds.width, mBounds.height};
}

void AM_View_InfoDisplay::drawJob(AM_Context* context) {
  const float size = getFontSize();
  if (!mJobText.empty()) {
    // The position is put in front only when there are several parts, as in "2/5:" followed by the
    // message.
    const std::string text =
        mJobCount >= 2 ? AM_STD::format("%d/%d:%s", mJobIndex, mJobCount, mJobText.c_str())
                       : mJobText;
    context->drawText(text.c_str(), line(mTopOffset), AM_Context::kAlignLeft, false);
  }
  const AM_Rect bottom = line(mBottomOffset);
  const AM_Rect bar{bottom.x, bottom.y, bottom.width, size + 3.0f};
  AM_Colour* text = context->paintColour();
  float rgba[4] = {0, 0, 0, 1};
  // The text colour is copied out before the paint is changed, so that it can be halved for the
  // bar and then restored for the percentage. Opaque black stands in when the context has no paint
  // colour.
  if (text) text->getRGBAf(rgba);
  context->setPaintRGBA(rgba[0] * 0.5f, rgba[1] * 0.5f, rgba[2] * 0.5f, rgba[3]);
  context->strokeRect(bar, 1.0f);
  // Clamping keeps the bar inside its frame even if the job reports less than 0 or more than 100.
  const float done = std::clamp(mJobProgress / 100.0f, 0.0f, 1.0f);
  context->fillRect({bar.x, bar.y, bar.width * done, bar.height});
  context->setPaintRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
  std::string percent = std::to_string(roundToInt(mJobProgress)) + "%";
  // Padding to four characters gives 7 the text "  7%" and 42 the text " 42%", while "100%"
  // already fits.
  if (percent.size() < 4) percent.insert(0, 4 - percent.size(), ' ');  // three places wide
  context->drawText(percent.c_str(), bottom, AM_Context::kAlignCentre, false);
}

void AM_View_InfoDisplay::drawIdle(AM_Context* context) {
  const float size = getFontSize();
  const AM_Rect t{mBounds.x + 2.0f, mBounds.y + 1.0f, mBounds.width - 4.0f, mBounds.height};
  // The highest mode is the native one and gets no mark. The other tests keep the index inside
  // mModeNames, which is empty until port 0 is bound.
  if (mHighestMode > 0 && mCurrentMode < mHighestMode && mCurrentMode >= 0 &&
      std::size_t(mCurrentMode) < mModeNames.size()) {
    const std::string& name = mModeNames[std::size_t(mCurrentMode)];
    float rgba[4] = {0, 0, 0, 1};
    if (context->paintColour()) context->paintColour()->getRGBAf(rgba);
    // The mode's first word is drawn large at a tenth of the text's opacity, behind the preset
    // name. Colour and font size are put back afterwards because the text below uses them.
    context->setPaintRGBA(rgba[0], rgba[1], rgba[2], rgba[3] * 0.1f);
    context->setFontSize(mBigFontScale * size);
    context->drawText(name.substr(0, name.find(' ')).c_str(), t, AM_Context::kAlignRight, false);
    context->setPaintRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
    context->setFontSize(size);
  }
  if (mPresetName.empty() || mPresetName == "initialize" || mPresetName == "-- INIT --") {
    context->drawText(mVersionText.c_str(), line(mTopOffset), AM_Context::kAlignLeft, false);
    context->drawText(mHostText.c_str(), line(mBottomOffset), AM_Context::kAlignLeft, false);
    return;
  }
  const AM_Rect big = line(mBigOffset);
  // Picks the largest size that suits the name and keeps it until mMeasure is set again. With a
  // font size of 10 and a scale of 3, up to 15 bytes are tried at 30, up to 26 bytes at 20, and
  // the rest is drawn at 11.5. A short name too wide at 30 also gets the try at 20.
  if (mMeasure) {
    mMeasure = false;
    const std::size_t length = mPresetName.size();
    mPresetSize = 1.15f * size;
    mPresetVAlign = 1;
    bool fits = false;
    if (length < 16) {
      context->setFontSize(mBigFontScale * size);
      // The width is multiplied by the context's scale before it is compared with the measured
      // text.
      if (context->measureText(mPresetName.c_str()) < big.width * context->getScale()) {
        mPresetSize = mBigFontScale * size;
        mPresetVAlign = 0;
        fits = true;
      }
    }
    if (!fits && length <= 26) {
      context->setFontSize(mBigFontScale * size * 2.0f / 3.0f);
      if (context->measureText(mPresetName.c_str()) < big.width * context->getScale())
        mPresetSize = mBigFontScale * size * 2.0f / 3.0f;
    }
  }
  context->setFontSize(mPresetSize);
  context->drawText(mPresetName.c_str(), big, AM_Context::kAlignCentre, mPresetVAlign == 1);
  context->setFontSize(size);
}

void AM_View_InfoDisplay::drawHover(AM_Context* context) {
  if (!mViewMan) return;
  AM_InfoRecord* record = viewParts()->tree().getStateRecord(mShownRecord);
  if (!record) return;
  const char* first = nullptr;
  // The record's number tells what its object pointer refers to: a module description for 0, a
  // control for 1. For other numbers the pointer is not touched and the top line stays empty.
  if (mShownRecord == 0 && record->object)
    first = static_cast<const AM_ModuleDescription*>(record->object)->displayName;
  else if (mShownRecord == 1 && record->object)
    first = static_cast<const AM_ViewControl*>(record->object)->getName();
  if (first) context->drawText(first, line(mTopOffset), AM_Context::kAlignLeft, false);
  // The tag and text arrays may be full without a terminating zero. Copying them into a zeroed
  // buffer one byte larger ensures that one follows.
  char name[sizeof record->tag + 1] = {};
  std::memcpy(name, record->tag, sizeof record->tag);
  context->drawText(name, line(mBottomOffset), AM_Context::kAlignLeft, false);
  char value[sizeof record->text + 1] = {};
  std::memcpy(value, record->text, sizeof record->text);
  // A value of 14 bytes or more would be too wide in the large font, so it shares the bottom line
  // with the tag, aligned right.
  if (std::strlen(value) >= 14) {
    context->drawText(value, line(mBottomOffset), AM_Context::kAlignRight, false);
    return;
  }
  const float size = getFontSize();
  context->setFontSize(mBigFontScale * size);
  context->drawText(value, line(mBigOffset), AM_Context::kAlignRight, false);
  context->setFontSize(size);
}

void AM_View_InfoDisplay::draw(AM_Context* context) {
  if (!context) return;
  // The clip lasts until the function ends and covers all four displays. Font and text colour are
  // selected after the box is painted and before the switch, because the helpers start from them
  // and restore the font size they change.
  AM_ClipScope clip(context, mBounds);
  paintDisplayBox(context, kInfoDisplayBackground, kInfoDisplayBackground, kInfoDisplayBorder);
  selectFont(context);
  setTextPaint(context, getColour(kInfoDisplayText));
  switch (mode()) {
    case Mode::kJob:
      drawJob(context);
      break;
    case Mode::kDragHint:
      context->drawText(mDragHint.c_str(), mBounds, AM_Context::kAlignCentre, true);
      break;
    case Mode::kIdle:
      drawIdle(context);
      break;
    case Mode::kHover:
      drawHover(context);
      break;
  }
}

// --- description lines
// -------------------------------------------------------------------------------

void AM_View_InfoDisplay::outputProperties(std::string* out) {
  AM_View_FontControl::outputProperties(out);
  if (!out) return;
  // The mask is written in hexadecimal, and readTextProperty() reads it back with the same format.
  // The channel line is written only when the setting is on, so its absence means off.
  appendPropertyLine(*out, getName(), "infodisplaytype", 0, "%X", mInfoMask);
  if (mChannel) appendPropertyLine(*out, getName(), "channel", 0, "YES");
}

void AM_View_InfoDisplay::readTextProperty(const char* name, std::int32_t /*id*/,
                                           const char* value) {
  if (std::strcmp(name, "infodisplaytype") == 0) {
    // Starting from the present mask means that a value that cannot be parsed leaves the setting
    // unchanged.
    std::uint32_t mask = mInfoMask;
    AM_STD::sscanfArgs(value ? value : "", "%X", &mask);
    mInfoMask = mask;
  } else if (std::strcmp(name, "channel") == 0) {
    // The presence of the line is what counts; its value is not looked at.
    mChannel = true;
  }
}

// Returns the preset list only while it can take a drop: no archive operation is running and its
// database is ready. Both dragOver() and drop() call it, because this can change between hovering
// and releasing.
AM_ViewPresetList* AM_View_InfoDisplay::dropList() const {
  if (!mViewMan || viewParts()->session().isArchiveOperationRunning()) return nullptr;
  AM_View_Interface* provider = viewParts()->values();
  AM_ViewPresetList* list = provider ? provider->findPresetList("Presets") : nullptr;
  return list && list->databaseState() == AM_ViewPresetList::kDatabaseReady ? list : nullptr;
}

std::int32_t AM_View_InfoDisplay::dragOver(AM_DragDrop::Session& session) {
  // The refusal is set first, so each early return below leaves it as the answer.
  session.response = {0, "Not Allowed", ""};
  AM_ViewPresetList* list = dropList();
  if (!list) return 0;
  // A drag that names its source is accepted only if that is the same as the list's; one without
  // an identity passes.
  if (!session.sourceIdentity.empty() && session.sourceIdentity != list->sourceIdentity()) return 0;
  const AM_Clipboard::Item* item = presetItem(session);
  // Exactly one file is accepted, since the display can load only one preset.
  if (!item || item->files.size() != 1) return 0;
  const std::filesystem::path folder = list->currentFolderPath();
  // Copying needs a current folder to copy into. If the folder path is empty, the offer is a plain
  // load.
  bool copy = (session.sourceEffects & AM_DragDrop::kEffectMove) && !folder.empty();
  // A source that allows a move but no link (most file managers) still loads without the copy.
  if (copy && AM_DragDrop::selectDropEffect(session, kEffectLoadAndCopy) != kEffectLoadAndCopy)
    copy = false;
  const std::int32_t offered = copy ? kEffectLoadAndCopy : kEffectLoad;
  if (AM_DragDrop::selectDropEffect(session, offered) != offered) return 0;
  session.response = copy ? AM_DragDrop::Response{offered, "Load & Copy to %1", folder.string()}
                          : AM_DragDrop::Response{offered, "Load Preset", ""};
  return offered;
}

// Returns this on success and null on any failure. The list and the files are checked again here
// rather than relying on the last dragOver().
void* AM_View_InfoDisplay::drop(AM_DragDrop::Session& session) {
  AM_ViewPresetList* list = dropList();
  const AM_Clipboard::Item* item = presetItem(session);
  if (!list || !item || item->files.empty() || !list->checkDroppedPresetFiles(item->files))
    return nullptr;
  std::filesystem::path path = item->files.front();
  if (session.effect == kEffectLoadAndCopy) {
    // Results left from an earlier drop must go first, or they could be taken for the paths of
    // this copy.
    session.removeUserData("ResultingPaths");
    if (!list->dropIntoCurrentFolder(session, item->files)) return nullptr;
    const auto* copies = session.userData<std::vector<std::filesystem::path>>("ResultingPaths");
    if (!copies || copies->empty()) return nullptr;
    // The copy in the current folder is loaded instead of the dragged original, so the loaded
    // preset is the one the browser's folder holds.
    path = copies->front();
  }
  if (!list->loadPresetFromPath(path.string())) return nullptr;
  return this;
}

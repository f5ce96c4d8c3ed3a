// The view manager as an addressee: numbered object messages (70 refresh, 76 a key as text, 128
// a probe), InterCom subjects of the engine, the message-box queue's blocker pane, in-place text
// entry, MIDI learn (command blocks to the core's "MidiC" parameter), the MIDI-assign file, and
// the command table that buttons and menus dispatch ("undo", "next preset", "align top" ...).
#include <algorithm>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_Modifiers.h"
#include "AM_PreferencesView.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_ViewOpener.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "AM_View_ModalMessageBox.h"
#include "AM_View_Pane.h"
#include "MidiAssignMap.h"
#include "ParameterInfo.h"

namespace {

// Counted in bytes of the std::string. Pasted text beyond this is cut before it is sent back over
// InterCom.
constexpr std::int32_t kClipboardLimit = 959;
// Applies to the key and to the value separately, so a report can carry up to 63 bytes of each.
constexpr std::size_t kPreferenceTextLimit = 63;
// Bounds both the append to mLearnList and the search through it, so it must not exceed the size
// of that array.
constexpr std::int32_t kLearnListSize = 8;
// The maker's site that "go website" opens without an address.
constexpr const char* kMakerWebsite = "https://www.trommelux.org/";

// Packs a four-letter literal with the first letter in the highest byte: "undo" becomes
// 0x756E646F. The parameter type accepts only arrays of five chars, four letters and the NUL, so a
// literal of another length does not compile. Being constexpr, the result can serve as a case
// label in dispatchCommand. The casts to uint8_t keep a char with its top bit set from spreading
// sign bits over the other letters.
constexpr std::uint32_t fourCharacters(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) |
         (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

}  // namespace

// The standard commands, in their menu order.
const AM_ViewCommand AM_ViewMan::kCommands[] = {
    {fourCharacters("nepr"), "next preset"},
    {fourCharacters("pvpr"), "prev preset"},
    {fourCharacters("undo"), "undo"},
    {fourCharacters("redo"), "redo"},
    {fourCharacters("xfrm"), "transform"},
    {fourCharacters("xarr"), "array"},
    {fourCharacters("alnt"), "align top"},
    {fourCharacters("alnl"), "align left"},
    {fourCharacters("alnr"), "align right"},
    {fourCharacters("alnb"), "align bottom"},
    {fourCharacters("_web"), "go website"},
    {fourCharacters("rmaM"), "clear all MIDI assigns"},
    {fourCharacters("mmCC"), "message box confirm"},
    {fourCharacters("mmDC"), "message box abort"},
    {fourCharacters("mmAC"), "message box disagree"},
    {fourCharacters("tgsj"), "toggle show junk"},
    {fourCharacters("tgef"), "toggle show empty folders"},
    {fourCharacters("tgti"), "toggle tag inspector"},
    {fourCharacters("folU"), "folder up"},
    {fourCharacters("cleF"), "clear folder"},
    {fourCharacters("resP"), "restore preset"},
    {fourCharacters("pbSD"), "preset browser - show directory"},
    {fourCharacters("pbSS"), "preset browser - show search"},
    {fourCharacters("_pst"), "submit to Qorv"},
};
// Taken from the table itself, so a command added there is counted without a second edit.
const std::int32_t AM_ViewMan::kCommandCount = std::int32_t(std::size(AM_ViewMan::kCommands));

// --- object messages
// ------------------------------------------------------------------------------

void AM_ViewMan::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  // The meaning of argument and data depends on the code. Codes not handled here go on to the base
  // class.
  switch (code) {
    case AM_ViewMessage::kRefreshParameters:
      // A preset list's news that the presets it lists changed (0 with the list's name: files
      // the library added, changed or lost) leaves every parameter as it was; pushing them all
      // again would redraw the whole panel on each library change. A load (1) refreshes.
      if (argument == 0 && data) return;
      // Reached with a non-zero argument, or with 0 and no list name; only 0 together with a name
      // is filtered out above.
      requestParameterRefresh();
      return;
    case AM_ViewMessage::kToolKey: {
      // "@" adds alt, "^" shift; the first other character is the key.
      const char* text = static_cast<const char*>(data);
      // A worked case: "@^z" gives modifiers 0x8 | 0x1 = 0x9 and the key 'z'. The prefixes may
      // come in either order, and a repeated one changes nothing because the bits are or-ed.
      if (!text) return;
      std::uint32_t modifiers = 0;
      for (; *text == '@' || *text == '^'; ++text) modifiers |= *text == '@' ? 0x8u : 0x1u;
      // Done even when the text held nothing but prefixes and no key event follows.
      mInput.setBusy(false);
      // The cast to unsigned char keeps bytes above 127 positive when they are widened to a key
      // code.
      if (*text) handleKeyEvent(static_cast<unsigned char>(*text), modifiers);
      return;
    }
    case AM_ViewMessage::kProbe:
      // receive() returns nothing, so the answer goes through data, which must point to a 32-bit
      // integer of the sender.
      if (data) *static_cast<std::int32_t*>(data) = 1;
      return;
    default:
      AM_Object::receive(sender, code, argument, data);
      return;
  }
}

// --- InterCom subjects
// ----------------------------------------------------------------------------

void AM_ViewMan::receiveCom(const char* subject, const char* body) {
  // Without a subject there is nothing to compare. A null body is treated as empty text, so the
  // branches below can use it without a check of their own.
  if (!subject) return;
  const std::string text = body ? body : "";
  if (std::strcmp(subject, "COM_AUDIO_PREF_STATE_REPORT") == 0) {
    // The report is "key:value", split at the first colon only: "a:b:c" gives the key "a" and the
    // value "b:c".
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
      AM_STD::debugPrintf(
          "error: AM_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage no delimiter ':' "
          "found");
      AM_STD::debugPrintf("AM_ViewMan::receiveCom failed to parse %s %s", subject, text.c_str());
      return;
    }
    const std::string key = text.substr(0, std::min(colon, kPreferenceTextLimit));
    // colon + 1 is at most the length of the text, so substr cannot throw; a report that ends in
    // the colon gives an empty value.
    const std::string value = text.substr(colon + 1, kPreferenceTextLimit);
    setPreferenceQuietly("AudioPrefs", key.c_str(), value.c_str(), 0, 3, true);
  } else if (std::strcmp(subject, "COM_LATENCY_EMERGENCY") == 0) {
    queueMessageBox(std::make_unique<AM_View_BaseLatencyEmergencyMessageBox>(this));
    setPreferenceQuietly("AudioPrefs", "BaseLatencyBuffer16", "YES", 0, 3, true);
  } else if (std::strcmp(subject, "COM_WAVETABLE_MISSING") == 0) {
    queueMessageBox(std::make_unique<AM_View_WavetableFileMissingMessageBox>(this, text.c_str()));
  } else if (std::strcmp(subject, "COM_WARNING_DIALOG") == 0) {
    queueMessageBox(std::make_unique<AM_View_SimpleMessageBox>(this, "Warning", text));
  } else if (std::strcmp(subject, "REQUEST_STRING_FROM_CLIPBOARD") == 0) {
    // For this subject the body is not the text to paste: it is handed back as the first argument
    // of the reply.
    std::string pasted;
    // A failed paste is still answered, with an empty string, so the requester is not left without
    // a reply.
    if (!pasteFromClipboard(pasted)) pasted.clear();
    if (std::int32_t(pasted.size()) > kClipboardLimit) {
      AM_STD::debugPrintf(
          "Error: got more text from clipboard than i can handle (%d chars). Will cut after %d "
          "chars.",
          std::int32_t(pasted.size()), kClipboardLimit);
      pasted.resize(std::size_t(kClipboardLimit));
    }
    if (mViewInterface)
      mViewInterface->messageToInterCom(text.c_str(), "STRING_FROM_CLIPBOARD_PASTED",
                                        pasted.c_str());
  } else if (std::strcmp(subject, "COPY_STRING_TO_CLIPBOARD") == 0) {
    if (!copyToClipboard(text.c_str())) AM_STD::debugPrintf("copyTextToClipboard didn't work");
  }
}

// Only builds the box and hands over its ownership; nothing is queued or shown until the caller
// passes it on, as receiveCom does with queueMessageBox.
std::unique_ptr<AM_View_IModalMessageBox> AM_ViewMan::makeSimpleMessageBox(
    const std::string& title, const std::string& text) {
  return std::make_unique<AM_View_SimpleMessageBox>(this, title, text);
}

// Returns 1 for backup and save, 2 for overwrite and 0 for cancel. The name is not shown in the
// dialog.
std::int32_t AM_ViewMan::askPresetExists(const std::string& name) {
  (void)name;
  // A closed box answers its last button: that must be "Cancel", never "Overwrite".
  const std::optional<std::size_t> choice = AM_STD::runDialogChoice(
      "Preset exists", "A preset with that filename already exists!\nWhat do you want me to do?",
      {"Backup + Save", "Overwrite", "Cancel"}, 0);
  // A dialog that yields no choice counts as a cancel, so nothing gets overwritten.
  if (!choice) return 0;
  // Indexed by button position, so it must keep the order of the button list above: "Overwrite" is
  // button 1 and yields 2.
  static constexpr std::int32_t kResults[] = {1, 2, 0};
  return kResults[*choice];
}

// Finds the blocker pane by name or builds it on first use. Returns null when there is no root,
// when the root has no child to take the size from, or when the pane cannot be created.
AM_ViewControl* AM_ViewMan::getModalBlocker() {
  if (!mRoot) return nullptr;
  if (AM_ViewControl* blocker = AM_ViewControl::findControlByName(mRoot, "ModalMessageBlockerPane"))
    return blocker;
  AM_ViewControl* first = mRoot->firstChildControl();
  if (!first) return nullptr;
  // Takes only the size of the first child; the pane itself starts at 0, 0.
  const AM_Rect bounds{0.0f, 0.0f, first->bounds().width, first->bounds().height};
  AM_ViewControl* pane = createControl("Pane", &bounds);
  if (!pane) return nullptr;
  // The lookup above searches for this exact name; without it every call would add one more pane.
  pane->setName("ModalMessageBlockerPane");
  pane->setColour(findColour("trans black"), 0);
  pane->setProperty("hideOnInit", 0, "YES");
  pane->setPriority(40);
  mRoot->addChild(pane, AM_ViewControl::kAllLayers, true);
  // Clears the editable bit alone and keeps the other flags as they are.
  pane->setFlags(pane->getFlags() & ~AM_ViewControl::kFlagEditable);
  pane->setMarks(false, true, false);
  // The new pane starts hidden; getting the blocker does not show it.
  pane->setVisible(false, AM_ViewControl::kAllLayers, false);
  mRoot->invalidate();
  return pane;
}

// --- text entry
// -----------------------------------------------------------------------------------

bool AM_ViewMan::beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                                void* userData, bool /*multiLine*/) {
  // Refuses before any state changes. maxLength includes the NUL, and the buffer must stay valid
  // until abortTextInput, because setTextEntryText writes straight into it.
  if (!buffer || maxLength < 1 || maxLength > 1024) return false;
  // Only one entry's data is held, so a second begin replaces the owner and buffer of the first
  // while the nesting count goes up. mTextEntryState is not touched here: only requestTextInput
  // turns on the key handling.
  ++mTextEntryNesting;
  mTextEntryOwner = owner;
  mTextEntryMaxLength = maxLength;
  mTextEntryBuffer = buffer;
  mTextEntryUserData = userData;
  return true;
}

// State 0 means no requested entry is open, 1 means one is. A second request is refused until
// abortTextInput sets the state back to 0.
bool AM_ViewMan::requestTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                                  void* userData) {
  if (mTextEntryState != 0) return false;
  mTextEntryState = 1;
  return beginTextInput(owner, buffer, maxLength, userData, false);
}

// True means the key was used up. Return (13) commits and Escape (27) cancels; any other key
// yields false and is left to the caller.
bool AM_ViewMan::handleTextInputKey(std::int32_t key, std::uint32_t /*modifiers*/) {
  if (mTextEntryState != 1) return false;
  if (key == 13) {
    textEntryEnter();
    return true;
  }
  if (key == 27) {
    textEntryEscape();
    return true;
  }
  return false;
}

// Commit and cancel share one path; the flag reaches the owner as argument 1 or 0.
void AM_ViewMan::textEntryEnter() { abortTextInput(true); }

void AM_ViewMan::textEntryEscape() { abortTextInput(false); }

// Replaces the whole text in the owner's buffer but does not end the entry; that still takes
// textEntryEnter or textEntryEscape.
bool AM_ViewMan::setTextEntryText(const char* text) {
  if (!mTextEntryBuffer || mTextEntryMaxLength < 1 || !text) return false;
  // At most maxLength - 1 characters and the NUL: the buffer is the caller's field.
  std::size_t length = std::strlen(text);
  // With a maxLength of 64, at most 63 bytes are copied and the NUL lands at index 63 at the
  // latest. With 1, only the NUL is written.
  if (length > std::size_t(mTextEntryMaxLength - 1)) length = std::size_t(mTextEntryMaxLength - 1);
  std::memcpy(mTextEntryBuffer, text, length);
  mTextEntryBuffer[length] = 0;
  return true;
}

// Ends the entry for commit and cancel alike. It may be called with no entry open: the owner is
// then null and nobody is notified.
void AM_ViewMan::abortTextInput(bool commit) {
  mTextEntryState = 0;
  AM_STD::debugPrintf("AM_ViewMan::abortTextInput()");
  // The entry is copied to locals and the members are cleared before the owner is called, so an
  // owner that starts a new entry from its receive() does not have it wiped by this clean-up.
  AM_ViewControl* owner = mTextEntryOwner;
  char* buffer = mTextEntryBuffer;
  void* userData = mTextEntryUserData;
  mTextEntryOwner = nullptr;
  mTextEntryMaxLength = 0;
  mTextEntryBuffer = nullptr;
  mTextEntryUserData = nullptr;
  mInput.setBusy(false);
  // Stops at zero, since a call without an open entry must not drive the count negative.
  if (mTextEntryNesting > 0) --mTextEntryNesting;
  if (owner) {
    // The double-click rename edits a copy of the name, taken over here.
    if (commit && buffer == mRenameBuffer && owner == mRenameTarget) applyDesignRename(owner);
    // Sent after the rename, so the owner already has its new name when it hears of the end.
    // userData comes back as it was given to beginTextInput.
    owner->receive(this, AM_ViewMessage::kTextInputFinished, commit ? 1 : 0, userData);
  }
  // Cleared on a cancel too, so that a later entry of the same control is not mistaken for a
  // rename.
  mRenameTarget = nullptr;
  AM_STD::debugPrintf("AM_ViewMan::abortTextInput called");
}

void AM_ViewMan::applyDesignRename(AM_ViewControl* owner) {
  if (std::strchr(mRenameBuffer, '\'')) {
    // A GUI description text has no escape for the quote: the saved layout could not be read.
    AM_STD::debugPrintf("A control name cannot hold \"'\": %s keeps its name", owner->getName());
    return;
  }
  // An empty text keeps the old name; the control is redrawn either way.
  if (mRenameBuffer[0]) owner->setName(mRenameBuffer);
  owner->invalidate();
}

// --- MIDI learn
// -----------------------------------------------------------------------------------

bool AM_ViewMan::sendMidiLearnCommand(std::int32_t parameter, std::int32_t command) {
  // Every MIDI learn action below travels as a value of this one parameter. The result is false
  // when there is no interface or no such parameter, and the callers then leave mLearnList as it
  // was.
  const ParameterInfo* midiC =
      mViewInterface ? mViewInterface->findParameter("PCore", "MidiC") : nullptr;
  if (!midiC) return false;
  // Eight integers (parameter, command, then zeros) in a block of the parameter's size.
  const std::size_t size = std::max<std::size_t>(
      8 * sizeof(std::int32_t),
      midiC->maxValue >= 1.0f && midiC->maxValue < 65536.0f ? std::size_t(midiC->maxValue) : 0);
  // The block is never under 32 bytes: a maxValue of 16 gives 32, 100 gives 100, and one of 65536
  // or more counts as 0 and gives 32 again.
  std::vector<char> block(size, 0);
  const std::int32_t head[2] = {parameter, command};
  std::memcpy(block.data(), head, sizeof head);
  // The value passed is the address of the block, which is a local and is gone once this function
  // returns.
  mViewInterface->view_setParameter(midiC->ParamID, block.data());
  return true;
}

// The count alone ends the list. Slots after the first keep their old ids, but the search does not
// reach them.
void AM_ViewMan::clearMidiLearnSelection() {
  mLearnList[0] = -1;
  mLearnCount = 0;
}

// Sends the same command as midiLearnParameter, with -1 in place of a parameter id.
void AM_ViewMan::cancelMidiLearn() {
  if (!sendMidiLearnCommand(-1, 1)) return;
  clearMidiLearnSelection();
}

// Starts a new selection: the list is replaced by this one parameter, whereas
// addMidiLearnParameter extends it.
void AM_ViewMan::midiLearnParameter(const ParameterInfo* parameter) {
  if (!parameter || !sendMidiLearnCommand(parameter->ParamID, 1)) return;
  mLearnList[0] = parameter->ParamID;
  mLearnCount = 1;
}

void AM_ViewMan::addMidiLearnParameter(const ParameterInfo* parameter) {
  if (!parameter || !sendMidiLearnCommand(parameter->ParamID, 3)) return;
  // The check keeps the append within the array's eight entries.
  if (mLearnCount < kLearnListSize) mLearnList[mLearnCount++] = parameter->ParamID;
}

// Empties the whole learn selection, not just the entry of this parameter.
void AM_ViewMan::midiUnlearnParameter(const ParameterInfo* parameter) {
  if (!parameter || !sendMidiLearnCommand(parameter->ParamID, 0)) return;
  clearMidiLearnSelection();
}

void AM_ViewMan::clearAllMidiAssigns() {
  if (!sendMidiLearnCommand(0, 4)) return;
  clearMidiLearnSelection();
}

// Changes only the local list; no command goes to the core, unlike midiLearnParameter.
void AM_ViewMan::setMidiLearnSelection(const ParameterInfo* parameter) {
  if (!parameter) return;
  mLearnList[0] = parameter->ParamID;
  mLearnCount = 1;
}

bool AM_ViewMan::isInMidiLearnSelection(const ParameterInfo* parameter) const {
  if (!parameter) return false;
  for (std::int32_t i = 0; i < mLearnCount && i < kLearnListSize; ++i)
    if (mLearnList[i] == parameter->ParamID) return true;
  return false;
}

// The map belongs to the preference store, and the file path is made from the maker, product and
// component names. Without a path or a store, no map is created.
bool AM_ViewMan::loadMidiAssignFile() {
  const std::optional<std::filesystem::path> path =
      makeMidiAssignFilePath(mProcessDescription.maker, mProcessDescription.productName,
                             mProcessDescription.componentName);
  AM_PreferencesView* store = preferenceStore();
  if (!path || !store) {
    AM_STD::debugPrintf("ERROR: Can't load MIDI assign file.");
    return false;
  }
  // An existing map is kept and read into again; a new one is made only the first time.
  if (!store->midiAssignMap()) store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
  return store->midiAssignMap()->readFile(*path, mViewInterface);
}

// --- commands
// -------------------------------------------------------------------------------------

void AM_ViewMan::addStandardCommandItems(std::int32_t submenu, std::uint32_t command) {
  // All items share the caller's command; what tells them apart is the data word, a pointer to the
  // table entry. The table is static, so the pointer stays valid for as long as a menu holds it.
  for (const AM_ViewCommand& entry : kCommands)
    addMenuItem(submenu, command, entry.menuText, 0, 0, AM_ViewMenuItem::dataOf(&entry));
}

// "_dir" needs a folder and fails without one. "_web" without an argument opens the default site.
// Everything else, "_lnk" included, opens the argument as an address.
bool AM_ViewMan::openCommandTarget(std::uint32_t code, const char* argument) {
  AM_ViewOpener& opener = AM_ViewOpener::instance();
  if (code == fourCharacters("_dir"))
    return argument && argument[0] ? opener.openFolder(argument) : false;
  if (code == fourCharacters("_web") && (!argument || !argument[0]))
    return opener.openAddress(kMakerWebsite);
  return opener.openAddress(argument ? argument : "");
}

// Runs one command by its four-letter code. False means that the code is unknown or that what it
// needs, such as a selection or a preset list, is not there.
bool AM_ViewMan::dispatchCommand(std::uint32_t code, const char* argument, void* /*extra*/) {
  // The argument may name a preset list; without one, "Presets" is used. Null when there is no
  // interface or the lookup finds none, so each caller checks.
  auto presets = [&]() -> AM_ViewPresetList* {
    return mViewInterface
               ? mViewInterface->findPresetList(argument && argument[0] ? argument : "Presets")
               : nullptr;
  };
  auto broadcastToViews = [&](std::int32_t message) {
    // The message data is a non-const pointer, hence the cast. It points to a string literal, so
    // receivers must only read it.
    if (mRoot) mRoot->send(0, message, 0, const_cast<char*>("Presets"));
    return true;
  };
  auto align = [&](std::int32_t alignment) {
    if (!hasGroupSelection()) return false;
    // The undo state has to be pushed before the controls move, and commitUndo closes the step
    // afterwards.
    mSelection->pushUndoForSelection("move", 1, false, false);
    // Held by value, because aligning moves the controls and the target must stay put meanwhile.
    const AM_Rect target = mSelection->bounds();
    mSelection->alignToRect(target, alignment, true);
    commitUndo();
    return true;
  };
  // Takes a pointer to one of the box's click methods and applies it to the front of the queue, so
  // the three button codes differ only in the method they name.
  auto box = [&](AM_ViewMessageBoxQueue::Click click) { return mMessageBoxes.clickFront(click); };
  switch (code) {
    case fourCharacters("nepr"):
    case fourCharacters("pvpr"): {
      AM_ViewPresetList* list = presets();
      if (!list) return false;
      const bool next = code == fourCharacters("nepr");
      if (next)
        list->selectNextPreset();
      else
        list->selectPreviousPreset();
      // With Alt held, the step above has been made already, and the timer is given 100 pending
      // steps as well, negative for going back.
      if (modifierHeld(mInput.lastModifiers(), AM_Modifier::kAlt))
        mTimer.setPendingPresetSteps(next ? 100 : -100);
      return true;
    }
    case fourCharacters("undo"):
      return undo();
    case fourCharacters("redo"):
      return redo();
    case fourCharacters("xfrm"): {
      // The offsets and sizes come from the root view, the controls from the selection, so both
      // are needed.
      if (!mSelection || !mRootView) return false;
      const float dx = float(mRootView->transformX()), dy = float(mRootView->transformY());
      const std::int32_t sx = mRootView->transformWidth(), sy = mRootView->transformHeight();
      // Width and height are percentages: 100 by 100 leaves the size alone, so only a move is
      // recorded. A width of 150 scales by 1.5, after the move.
      if (sx == 100 && sy == 100) {
        mSelection->pushUndoForSelection("move", 1, false, false);
        mSelection->moveBy(dx, dy, false, true);
      } else {
        mSelection->pushUndoForSelection("scale", 0, false, false);
        mSelection->moveBy(dx, dy, false, true);
        mSelection->scaleBy(float(sx) / 100.0f, float(sy) / 100.0f, false, true);
      }
      commitUndo();
      return true;
    }
    case fourCharacters("xarr"): {
      // The prototype gives the spacing of the array, so a selection without one cannot be
      // repeated.
      if (!mSelection || !mSelection->getPrototype() || !mRootView) return false;
      const AM_Rect& here = mSelection->bounds();
      const AM_Rect& prototype = mSelection->getPrototype()->bounds();
      // The step is the offset from the prototype to the selection: at x 10 and 30 it is 20. It is
      // computed once, before the loop changes the selection.
      const float stepX = here.x - prototype.x, stepY = here.y - prototype.y;
      const std::int32_t count = mRootView->cloneCount();
      AM_STD::debugPrintf("doing %d clones now...", count);
      // The prototype and the selection are already two of the requested number, so a count of 5
      // makes 3 more, and 2 or less makes none. mSelection is tested each round because rebuilding
      // the selection may replace it.
      for (std::int32_t i = 0; i < count - 2 && mSelection; ++i) {
        AM_ViewControl* copy = mSelection->clone(false, nullptr, stepX, stepY);
        if (!copy) break;
        // The old selection is rebuilt first and the focus then goes to the new copy, ready for
        // the next round.
        rebuildSelection(nullptr, false);
        mInput.setFocus(copy);
      }
      return true;
    }
    case fourCharacters("alnt"):
      return align(2);
    case fourCharacters("alnl"):
      return align(12);
    case fourCharacters("alnr"):
      return align(24);
    case fourCharacters("alnb"):
      return align(4);
    // The three codes share one handler, which tells them apart itself. "_lnk" and "_dir" are not
    // in kCommands, so the standard menu does not offer them.
    case fourCharacters("_web"):
    case fourCharacters("_lnk"):
    case fourCharacters("_dir"):
      return openCommandTarget(code, argument);
    case fourCharacters("rmaM"):
      clearAllMidiAssigns();
      return true;
    case fourCharacters("mmCC"):
      return box(&AM_View_IModalMessageBox::onConfirmButtonClicked);
    // The layouts' buttons: "mmAC" on the abort button, "mmDC" on the disagree button.
    case fourCharacters("mmAC"):
      return box(&AM_View_IModalMessageBox::onAbortButtonClicked);
    case fourCharacters("mmDC"):
      return box(&AM_View_IModalMessageBox::onDisagreeButtonClicked);
    case fourCharacters("tgsj"):
      if (AM_ViewPresetList* list = presets()) {
        // The flag is changed before the refresh, so that the rebuilt list already follows it.
        list->setShowJunk(!list->showJunk());
        list->refreshPresetList(true);
        return true;
      }
      return false;
    case fourCharacters("tgef"):
      if (AM_ViewPresetList* list = presets()) {
        list->setShowEmptyFolders(false);
        list->refreshPresetList(true);
        list->notifyDatabaseState();
        return true;
      }
      return false;
    case fourCharacters("tgti"):
      if (AM_ViewPresetList* list = presets()) {
        list->toggleTagInspector();
        return true;
      }
      return false;
    case fourCharacters("folU"):
      // This and the four commands after it go as messages to the views under the root, not to one
      // preset list, so the argument is ignored.
      return broadcastToViews(111);
    case fourCharacters("cleF"):
      return broadcastToViews(112);
    case fourCharacters("resP"):
      return broadcastToViews(113);
    case fourCharacters("pbSD"):
      return broadcastToViews(123);
    case fourCharacters("pbSS"):
      return broadcastToViews(124);
    case fourCharacters("_pst"):
      AM_STD::debugPrintf("not Halloform");
      return false;
    default:
      return false;
  }
}

/*
 * Implements an on-off button that toggles a parameter between its minimum and an on value, and
 * can also act as a push button, as one of a radio-like group, as the switch of a pane or as a
 * menu opener. A click enters at mouseDown(), which writes the new value through setValue();
 * setParameterValue() stores an incoming value in mValue, tells the followers of a master and
 * shows or hides the pane. Master and pane are kept as pointer and name and looked up again at
 * each use, because either may vanish from the editor. draw() takes mValue afresh from the pane or
 * the master before painting, and timer() ends short presses and notices a closed pane. The design
 * and help menus are built here too, and their choices come back through performEditMenuCommand().
 */
#include "AM_View_Button.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlChoice.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Menu.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PreferenceFile.h"
#include "AM_PropertyLine.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewArchiveReceiver.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_ViewOpener.h"
#include "AM_ViewValueName.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "AM_View_Label.h"
#include "AM_View_Radio.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kButtonIntTypes[] = {k_int};
constexpr std::uint32_t kMenuRequestTypes[] = {0x804};
const ParameterPortDescription kButtonPorts[] = {{0, "Button Value", 1, kButtonIntTypes},
                                                 {1, "Mirror Value", 1, kButtonIntTypes},
                                                 {2, "Context Menu", 1, kMenuRequestTypes}};

const char kButtonGraphics[4][32] = {"ButtonBackground", "ButtonForeGround", "ButtonONGraphic",
                                     "ButtonOFFGraphic"};

// A value range wider than this gets no value names (a parameter record could ask for billions).
constexpr std::int32_t kMaxValueNames = 4096;
// The largest block read as a menu request (its answer copies the whole block).
constexpr std::int32_t kMaxRequestBlock = 1 << 20;
// The view manager's group of controls (every control has it).
constexpr std::uint32_t kControls = AM_ViewMessage::kGroupControls;

// The design menu's own item kinds and numbers.
constexpr std::int32_t kKindCommand = AM_MenuCommand::kOwn;
// Items of this kind with number 0 carry a pane to attach, those with another number a value
// formatter; performEditMenuCommand() tells them apart by that alone.
constexpr std::int32_t kKindChoice = AM_MenuCommand::kChooseData;

// The help menu's addresses (the maker's public pages).
constexpr const char* kForumAddress = "https://qorv.example/forum/trommelux";
constexpr const char* kTwitterAddress = "https://twitter.com/qorv_example";
constexpr const char* kFacebookAddress = "https://www.facebook.com/qorv.example";
constexpr const char* kYouTubeAddress = "https://www.youtube.com/@qorv-example";
// The two items of number 621, told apart by their data.
constexpr std::uint64_t kGuideItem = 1, kDocsItem = 2;

// Packs four characters with the first in the highest byte, so "_web" becomes 0x5F776562.
// setControlAction() packs its text in the same order, and the two must agree for kWeb and kLink
// to be recognised. The casts to an unsigned byte keep characters above 127 from spreading their
// sign bit.
constexpr std::uint32_t fourCharacters(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) |
         (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}
constexpr std::uint32_t kWeb = fourCharacters("_web");
constexpr std::uint32_t kLink = fourCharacters("_lnk");

// An integer of a float without undefined behaviour for huge or NaN values.
std::int64_t buttonTruncated(float value) {
  // NaN and both infinities count as 0.
  if (!std::isfinite(value)) return 0;
  // The fraction is cut towards zero (2.9 gives 2, -2.9 gives -2). The limit of 9.0e15 leaves
  // ample room below the largest 64-bit integer, so callers may add an index or 1 to the result
  // without overflow.
  return std::int64_t(std::clamp(double(value), -9.0e15, 9.0e15));
}

// The length test must come first: with a text shorter than the suffix, the unsigned subtraction
// would wrap round. Case counts.
bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

const char AM_View_Button::kColourSlotNames[5][32] = {"Background", "Border", "Text",
                                                      "BackgroundHilite", "TextHilite"};

std::optional<std::filesystem::path> findUserGuide(const std::filesystem::path& folder,
                                                   const char* productName) {
  // The error_code overloads report a failure here instead of throwing.
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return std::nullopt;
  const std::filesystem::path own =
      folder / (std::string(productName ? productName : "") + " user guide.pdf");
  // The product's own guide wins over other guides in the folder.
  if (std::filesystem::is_regular_file(own, error)) return own;
  // The first by name, so the choice does not depend on the file system's order.
  std::optional<std::filesystem::path> best;
  // A failed step ends the loop, and the best name found until then is still returned.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!endsWith(name, "user guide.pdf") || !it->is_regular_file(error)) continue;
    // With "B user guide.pdf" and "A user guide.pdf" present, the second is kept whichever is
    // listed first.
    if (!best || name < best->filename().string()) best = it->path();
  }
  return best;
}

// --- AM_View_Button ---------------------------------------------------------------------------

const AM_ControlTraits AM_View_Button::kTraits{.typeName = "Button On-Off",
                                               .designMenuOrder = 110,
                                               .defaultWidth = 26,
                                               .defaultHeight = 12,
                                               .caption = AM_CaptionPlacement::kCentredBelow,
                                               .ports = kButtonPorts,
                                               .colourSlots = AM_View_Button::kColourSlotNames,
                                               .graphicSlots = kButtonGraphics,
                                               .naming = AM_ControlNaming::kTypeAndNextNumber};

// Starts with a value name list that holds just its closing entry, which getValueNames() reports
// as no names. The two properties are tied to the addresses of mIsMaster and mOnValue, and their
// places must match the indexes in propertyAt().
AM_View_Button::AM_View_Button(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  mValueNames.emplace_back();
  mProperties[0] = AM_View_Property::makeBool("isMaster", &mIsMaster, false);
  mProperties[1] = AM_View_Property::makeFloat("onValue", &mOnValue, 0.0f, 1.0f, 1.0f, 1.0f);
}

AM_View_Button::~AM_View_Button() = default;

// The limits of the on value are refreshed at each request, because the master can change between
// two calls. The result points into mProperties, so it lives no longer than the button.
AM_View_Property* AM_View_Button::propertyAt(std::int32_t index) {
  if (index < 0 || index > 1) return nullptr;
  if (index == 1) {
    // The on value ranges over the parameter that counts: the master's, else this button's.
    const AM_View_Button* owner = master() ? master() : this;
    mProperties[1].minimum = owner->mMinimum;
    mProperties[1].maximum = owner->mMaximum;
  }
  return &mProperties[index];
}

// Tells whether a remembered control is still in the editor: the name is looked up and the pointer
// found is compared with the stored one. The stored pointer itself is never followed, so it may
// belong to a control already destroyed. A control renamed since it was remembered counts as gone.
AM_ViewControl* AM_View_Button::liveControl(AM_ViewControl* control,
                                            const std::string& name) const {
  if (!control || !mViewMan) return nullptr;
  return findInEditor(name.c_str()) == control ? control : nullptr;
}

AM_ViewControl* AM_View_Button::clientPane() const {
  return liveControl(mClientPane, mClientPaneName);
}

AM_View_Button* AM_View_Button::master() const {
  // The cast holds because setMaster() accepts nothing but an AM_View_Button.
  return static_cast<AM_View_Button*>(liveControl(mMaster, mMasterName));
}

// A button cannot be its own master, so that request clears the link, as null does. The name is
// taken now because liveControl() needs it later, when the pointer may no longer be followed.
void AM_View_Button::setMaster(AM_View_Button* master) {
  mMaster = master == this ? nullptr : master;
  mMasterName = mMaster ? mMaster->getName() : "";
}

void AM_View_Button::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  AM_ViewControl::receive(sender, code, argument, data);
  // The message goes to the whole group of controls, so each button takes only its own master's.
  // The value arrives as a whole number: 2.7 comes as 2, and without a pane draw() later copies
  // the master's exact value. Only mValue changes here; no parameter is written.
  if (code == kMasterValue && sender && sender == master()) {
    mValue = float(argument);
    invalidate();
  } else if (code == AM_ViewMessage::kViewInitialized && mPorts[kValuePort].parameter) {
    // A button without a parameter leaves its pane alone at start, since it has no stored value to
    // impose.
    updateClientPane();
  }
}

// Asks the value provider for one text per whole step of the parameter's range. A range of 0 to 3
// gives four names and the closing entry; without a provider, or with too wide a range, the
// closing entry stands alone.
void AM_View_Button::rebuildValueNames(const ParameterInfo& parameter) {
  mValueNames.clear();
  AM_View_Interface* provider = viewInterface();
  const std::int64_t count = buttonTruncated(parameter.maxValue - parameter.minValue) + 1;
  if (provider && count > 0 && count <= kMaxValueNames) {
    for (std::int64_t i = 0; i < count; ++i) {
      AM_ViewValueName entry;
      entry.value = std::int32_t(buttonTruncated(parameter.minValue) + i);
      // The text is asked for the exact step while the entry stores the whole number: with a
      // minimum of 0.5, the second entry asks for 1.5 and stores 1.
      const float v = parameter.minValue + float(i);
      char text[32] = {};
      provider->getParameterValueText(parameter.ParamID, &v, text);
      AM_STD::copyTextToField(entry.name, sizeof entry.name, text);
      // An empty name would end the list early.
      if (!entry.name[0]) AM_STD::copyTextToField(entry.name, sizeof entry.name, " ");
      mValueNames.push_back(entry);
    }
  } else if (count > kMaxValueNames) {
    AM_STD::debugPrintf("%s: %lld values are too many to name", getName(),
                        static_cast<long long>(count));
  }
  // The closing entry is added on every path, so the number of names is always the size less one;
  // getValueNames() and publishButtonInfo() rely on that.
  mValueNames.emplace_back();
}

const AM_ViewValueName* AM_View_Button::getValueNames() {
  return mValueNames.size() > 1 ? mValueNames.data() : nullptr;
}

// Takes range and default from the value port's parameter, if its type is accepted. A null
// parameter leaves the earlier range in place.
void AM_View_Button::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (port == kValuePort && parameter &&
      mPorts[kValuePort].description->accepts(parameter->valueType)) {
    mMinimum = parameter->minValue;
    mMaximum = parameter->maxValue;
    mDefault = parameter->defaultValue;
    // Names are built only without a formatter or with the one called "generic"; under another
    // formatter the list stays as it was.
    const AM_ValueToStringObject* formatter = mPorts[kValuePort].valueToString;
    if (!formatter || std::strcmp(formatter->getName(), "generic") == 0)
      rebuildValueNames(*parameter);
  } else if (port == kMirrorPort && parameter) {
    // The mirror takes the formatter the value port has at this moment, so a later change there
    // does not reach it through this line.
    mPorts[kMirrorPort].valueToString = mPorts[kValuePort].valueToString;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// The pointer must lead to a float. Null and ports other than the value port are ignored.
void AM_View_Button::setParameterValue(std::int32_t port, void* value) {
  if (port != kValuePort || !value) return;
  mValue = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
  // mValue has to be stored by now, since both this message and updateClientPane() read it.
  if (mIsMaster) send(kControls, kMasterValue, std::int32_t(buttonTruncated(mValue)), nullptr);
  updateClientPane();
}

// Shows the parameter with the text of its present value, from the name list if possible, else
// from the provider. A port with a formatter but no name list shows nothing from here.
void AM_View_Button::publishButtonInfo() {
  const ParameterPort& port = mPorts[kValuePort];
  const bool named = getValueNames() != nullptr;
  if (!port.parameter || !mViewMan || (port.valueToString && !named)) return;
  // The index counts from the minimum: with a minimum of 1, a value of 3 reads entry 2. The bound
  // below leaves out the closing entry.
  const std::int64_t entry = buttonTruncated(mValue - mMinimum);
  char text[32] = {};
  const char* shown = nullptr;  // without a name or a provider the record keeps its text
  if (named && entry >= 0 && entry < std::int64_t(mValueNames.size()) - 1) {
    shown = mValueNames[std::size_t(entry)].name;
  } else if (AM_View_Interface* provider = viewParts()->values()) {
    provider->getParameterValueText(port.parameter->ParamID, &mValue, text);
    shown = text;
  }
  showParameterInfo(*port.parameter, shown);
}

// The cases are tried in a fixed order: filter, parameter menu, group, toggle, action, push, menu
// request. Several of them return early, so moving one changes which of the later ones still
// happen.
bool AM_View_Button::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (mMouseDownFilter) {
    // If the filter returns true, its answer is final and the button does nothing itself.
    bool answer = false;
    if (mMouseDownFilter->filterMouseDown(*this, point, modifiers, answer)) return answer;
  }
  // The parameter menu on a context click.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) && mPorts[kValuePort].parameter &&
      mViewMan) {
    viewParts()->menus().beginMenu(this, point, 0);
    buildParameterMenu(0);
    return viewParts()->menus().showMenu();
  }
  if (mIsMaster && mViewMan)
    send(kControls, kMasterValue, std::int32_t(buttonTruncated(mOnValue)), nullptr);
  // One of a master's group: the master takes this button's on value for all of them.
  if (AM_View_Button* group = master()) {
    // A group works like radio buttons: members with on values 0, 1 and 2 share the master's one
    // value, and the member whose on value equals it is drawn as on. Clicking that member again
    // keeps it on, as the toggle below is never reached, and neither are the actions.
    group->send(kControls, kMasterValue, std::int32_t(buttonTruncated(mOnValue)), nullptr);
    float on = mOnValue;
    group->setValue(kValuePort, &on);
    group->publishButtonInfo();
    invalidate();
    return false;
  }
  // The toggle.
  float target = mValue != mOnValue ? mOnValue : mMinimum;
  // A value other than the on value goes to the on value, and the on value goes to the minimum.
  // With a minimum of 0 and an on value of 3, a value of 1 goes to 3 and the next click leads to
  // 0. The mirror port gets the same target.
  if (mPorts[kMirrorPort].parameter) setValue(kMirrorPort, &target);
  setValue(kValuePort, &target);
  publishButtonInfo();
  if (AM_ViewControl* pane = clientPane()) {
    // With a pane, its real visibility has the last word over the target, so mValue becomes 1 or 0
    // whatever the on value is.
    mValue = pane->isVisible(false) ? 1.0f : 0.0f;
    updateClientPane();
  }
  if (mActionId && mViewMan) {
    // This returns before performActions() and the push handling, so a button with this action
    // only opens its menu. The link action below leaves early too and passes the on text as its
    // argument.
    if (mActionId == kWeb) return openHelpMenu(point);
    if (mActionId == kLink) {
      viewParts()->session().dispatchCommand(kLink, mOnText, nullptr);
      return false;
    }
    viewParts()->session().dispatchCommand(mActionId, nullptr, nullptr);
  }
  performActions();
  if (mPushOnly) {
    AM_STD::debugPrintf("AM_View_Button::mouseDown PushOnly");
    // A press lasts at least three timer ticks, however fast the mouse is released. If the mouse
    // comes up after one tick, the count is 2 and mouseUp() turns it into -2; two more ticks bring
    // it to 0 and timer() calls release().
    mPushCountdown = 3;
    setInTimerChain(true);
    return true;
  }
  if (clientPane()) setInTimerChain(true);
  if (mEditFlags & kFlagEditable) return false;
  // Push buttons have returned above, so only plain buttons outside edit mode look for a menu
  // request.
  showContextMenuRequest(point);
  return false;
}

// The parameter's maximum serves as the block's size in bytes. 0 means there is no menu to read.
std::int32_t AM_View_Button::menuBlockSize() const {
  const ParameterInfo* parameter = mPorts[kMenuPort].parameter;
  if (!parameter || !(parameter->valueType & AM_View_Label::kMenuChunkType)) return 0;
  // The first test below is written with a negation so that NaN fails it as well; the upper limit
  // stops infinity. The conversion to an integer is therefore always in range.
  const float size = parameter->maxValue;
  // The block is the engine's: one too small for its header, or absurdly large, is no menu.
  if (!(size >= float(AM_View_Label::kMenuEntriesOffset)) || size > float(kMaxRequestBlock))
    return 0;
  return std::int32_t(size);
}

// Reads a menu that the engine has laid out in a parameter's memory block, shows it and sends the
// chosen index back. The first byte is the state: 1 is a waiting request, 0 a request taken and 2
// an answer.
void AM_View_Button::showContextMenuRequest(const AM_Point& point) {
  const std::int32_t size = menuBlockSize();
  auto* block = static_cast<std::uint8_t*>(getCurrentValuePtr(kMenuPort));
  if (!size || !block || block[0] != 1 || !mViewMan) return;
  // Taking the request first keeps the next click from showing the same menu again, even if
  // nothing is chosen.
  block[0] = 0;
  // The entries: texts each ended by a NUL, up to an empty text or the block's end.
  std::vector<std::string> entries;
  for (std::int32_t at = AM_View_Label::kMenuEntriesOffset;
       at < size && std::int32_t(entries.size()) < AM_View_Label::kMaxMenuEntries;) {
    const char* text = reinterpret_cast<const char*>(block + at);
    // The length is limited by the bytes left, so a last text without a NUL is cut at the block's
    // end instead of being read past it.
    const std::string entry(text, strnlen(text, std::size_t(size - at)));
    if (entry.empty()) break;
    // Steps over the text and its NUL: "Cut" moves on by 4 bytes.
    at += std::int32_t(entry.size()) + 1;
    entries.push_back(entry);
  }
  AM_Menu::Menu menu;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A separator still uses up an index. For "A", "-" and "B", choosing B answers 2, so the
    // engine can count in its own list.
    if (entries[i] == "-") {
      menu.addSeparator();
      continue;
    }
    menu.addAction(entries[i], [this, i] {
      // Size and block are fetched again when the item is chosen, because the parameter may have
      // changed while the menu was open.
      const std::int32_t live = menuBlockSize();
      const auto* current = static_cast<const std::uint8_t*>(getCurrentValuePtr(kMenuPort));
      if (!live || !current) return;
      // The whole block goes back (the engine's setter takes its declared size): answered, with
      // the entry's index in bytes 4-7, lowest byte first.
      std::vector<std::uint8_t> answer(current, current + live);
      answer[0] = 2;
      // Index 5 is stored as 5, 0, 0, 0.
      for (std::size_t b = 0; b < 4; ++b) answer[4 + b] = std::uint8_t(i >> (8 * b));
      setValue(kMenuPort, answer.data());
    });
  }
  viewParts()->menus().beginMenu(this, point, 0);
  viewParts()->menus().showMenuModel(menu, point);
}

// The second click counts as a full press. A push button gets its mouseUp() at once, so a
// countdown started by this press turns from 3 to -3 and the timer releases it three ticks later.
void AM_View_Button::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  mouseDown(point, modifiers);
  if (mPushOnly) mouseUp(point, modifiers);
}

void AM_View_Button::release() {
  float minimum = mMinimum;
  setValue(kValuePort, &minimum);
  publishButtonInfo();
}

void AM_View_Button::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (!mPushOnly) return;
  // Zero means the three ticks have already passed, so the button is released now. Otherwise the
  // sign is turned, which tells timer() that the mouse is up and that it must release at the end
  // of the count.
  if (mPushCountdown <= 0)
    release();
  else
    mPushCountdown = -mPushCountdown;
}

void AM_View_Button::timer() {
  // A positive count stops at 0 without releasing, since the mouse is still down; only a count
  // rising from below 0 ends in release().
  if (mPushCountdown > 0) {
    --mPushCountdown;
  } else if (mPushCountdown < 0) {
    if (++mPushCountdown == 0) release();
  }
  // Notices a pane that was closed by other means or has left the editor, and turns the button off
  // to match. The watch is then cleared so this happens once; draw() sets it again when the pane
  // is visible.
  if (mClientPaneWatch) {
    AM_ViewControl* pane = clientPane();
    if (!pane || !pane->isVisible(false)) {
      AM_STD::debugPrintf("resetting button state because client pane is null / not visible");
      mValue = 0.0f;
      invalidate();
      mClientPaneWatch = 0;
    }
  }
}

bool AM_View_Button::mouseEntered(const AM_Point& /*point*/) {
  const ParameterInfo* parameter = mPorts[kValuePort].parameter;
  // An internal parameter is not announced when the mouse passes over.
  if (parameter && isInternal(*parameter)) return false;
  publishButtonInfo();
  return true;
}

// Null, or the button itself, detaches the pane. A pane that is hidden when attached makes the
// next timer() pass set the button to 0 and stop watching.
void AM_View_Button::attachClientPane(AM_ViewControl* pane) {
  mClientPane = pane == this ? nullptr : pane;
  mClientPaneName = mClientPane ? mClientPane->getName() : "";
  // Detaching leaves a running watch set; the next timer pass finds no pane, puts the button at 0
  // and ends it.
  if (!mClientPane) return;
  mClientPane->invalidate();
  setInTimerChain(true);
  mClientPaneWatch = 1;
}

void AM_View_Button::updateClientPane() {
  AM_ViewControl* pane = clientPane();
  if (!pane) return;
  pane->invalidate();
  // Any value except 0 shows the pane, even one that differs from the on value.
  const bool show = mValue != 0.0f;
  pane->setVisible(show, kAllLayers, false);
  pane->send(kControls, AM_ViewMessage::kLayerSelected, pane->getCurrentLayer(), nullptr);
  if (show && pane->getPriority() && mViewMan) {
    // Out of the overlay list and in again: it comes up in front of its equals.
    viewParts()->drawing().setOverlay(pane, false);
    viewParts()->drawing().setOverlay(pane, true);
  }
  pane->invalidate();
}

// Drawing also brings mValue up to date: an attached pane comes first, then the master, and only
// without either does the button's own value stand.
void AM_View_Button::draw(AM_Context* context) {
  if (!context) return;
  if (AM_ViewControl* pane = clientPane()) {
    const bool visible = pane->isVisible(false);
    mValue = visible ? 1.0f : 0.0f;
    if (visible) mClientPaneWatch = 1;
  } else if (const AM_View_Button* group = master()) {
    mValue = group->mValue;
  }
  // The comparison is exact, so a value between the minimum and the on value is drawn as off.
  const bool on = mValue == mOnValue;
  const AM_Rect& r = mBounds;
  const float range = mMaximum - mMinimum;
  // The value's place in its range: 1 in a range of 0 to 4 gives 0.25. An empty range would divide
  // by zero, so the plain value is used.
  const float position = range != 0.0f ? (mValue - mMinimum) / range : mValue;
  if (AM_Graphic* g = getGraphic(kButtonBackground)) g->paint(context, r, 1.0f);
  if (AM_Graphic* g = getGraphic(kButtonForeground)) g->paint(context, r, position);
  if (AM_Graphic* g = getGraphic(on ? kButtonOn : kButtonOff)) g->paint(context, r, 1.0f);
  AM_Colour* hilite = getColour(kBackgroundHilite);
  // Without a highlight colour, the on state falls back to the normal background. The fill comes
  // after the graphics and is painted over them.
  if (AM_Colour* fill = on && hilite ? hilite : getColour(kBackground)) {
    context->setPaintColour(fill);
    context->fillRect(r);
  }
  if (AM_Colour* border = getColour(kBorder)) {
    context->setPaintColour(border);
    // The inset of half a unit keeps the one unit wide line within the bounds: a width of 26 gives
    // a rectangle 25 wide, whose line covers 0 to 1 on the left and 25 to 26 on the right.
    context->strokeRect(AM_Rect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
  }
  AM_Colour* textHilite = getColour(kTextHilite);
  if (AM_Colour* text = on && textHilite ? textHilite : getColour(kText)) {
    context->setPaintColour(text);
    context->setFontSize(mFontSize);
    const AM_Rect textRect{r.x, r.y + mTextOffset, r.width, r.height};
    context->drawText(on ? mOnText : mOffText, textRect, mTextAlignment[0], mTextAlignment[1] == 1);
  }
}

// The kinds and numbers given to the items here are the ones performEditMenuCommand() tests, so
// both must change together. With "open" false the menu is filled but not shown.
bool AM_View_Button::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  auto separator = [&] { v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0); };
  separator();
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, 100), "Push Only", 0,
                        AM_ViewMenuItem::checkedIf(mPushOnly != 0), 0);
  separator();
  // Only a positive submenu number is filled, here and for the actions below.
  const std::int32_t panes = v.menus().addSubMenu(0, "Attach Pane", 0, false);
  if (panes > 0) send(kControls, AM_ViewMessage::kListContainers, panes, clientPane());
  separator();
  v.menus().addStandardCommandItems(0, AM_MenuCommand::encode(kKindCommand, 1));
  separator();
  const std::int32_t actions = v.menus().addSubMenu(0, "Button Actions", 0, false);
  if (actions > 0) addButtonActionItems(v, actions, this);
  separator();
  static_assert(kValuePort == 0, "the formatter submenu serves port 0");
  knob_common::addValueToStringMenu(*this, AM_MenuCommand::encode(kKindChoice, 1));
  return open ? v.menus().showMenu() : true;
}

// The items carry the owner tag 0, unlike those of the design menu, and that is how
// performEditMenuCommand() knows a help choice.
bool AM_View_Button::openHelpMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpWebsite),
                        "Visit www.trommelux.org", 0, 0, 0);
  const ProductIdentity identity = v.session().productIdentity();
  const std::optional<std::filesystem::path> docs =
      SFindProductDirectory(12, 1, &identity, AM_STD::kMustExist);
  // The guide is offered only if it can be found now; the folder item is always there, and finding
  // the folder is tried again when it is chosen.
  if (docs && findUserGuide(*docs, identity.productName))
    v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpGuide), "User Guide", 0, 0,
                          kGuideItem);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpGuide), "Docs Folder", 0, 0,
                        kDocsItem);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpForum), "Support Forum", 0, 0,
                        0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpTwitter), "Qorv on Twitter", 0,
                        0, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpFacebook), "Qorv on Facebook",
                        0, 0, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpYouTube), "Qorv on YouTube", 0,
                        0, 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const bool installable = AM_ViewArchiveReceiver::hasSoundsetInstaller() &&
                           !v.session().isArchiveOperationRunning() &&
                           !v.session().isPresetDatabaseBusy();
  v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindCommand, kHelpInstall),
                        "Install Soundset...", 0, installable ? 0 : AM_ViewMenuItem::kDisabled, 0);
  return v.menus().showMenu();
}

// Needs a view manager; performEditMenuCommand() has checked for one before it calls here.
bool AM_View_Button::performHelpCommand(std::int32_t number) {
  AM_IViewParts& v = *viewParts();
  // A button without an action of its own sends its addresses under the web action.
  const std::uint32_t action = mActionId ? mActionId : kWeb;
  switch (number) {
    case kHelpWebsite: {
      // A control whose name begins with "http" supplies the website address through that name;
      // otherwise no argument is passed.
      const char* name = getName();
      return v.session().dispatchCommand(
          action, std::strncmp(name, "http", 4) == 0 ? name : nullptr, nullptr);
    }
    case kHelpForum:
      return v.session().dispatchCommand(action, kForumAddress, nullptr);
    case kHelpTwitter:
      return v.session().dispatchCommand(action, kTwitterAddress, nullptr);
    case kHelpFacebook:
      return v.session().dispatchCommand(action, kFacebookAddress, nullptr);
    case kHelpYouTube:
      return v.session().dispatchCommand(action, kYouTubeAddress, nullptr);
    case kHelpInstall:
      // Tested again although the menu greys the item, because such work may have begun while the
      // menu was open.
      if (v.session().isArchiveOperationRunning() || v.session().isPresetDatabaseBusy())
        return false;
      return AM_ViewArchiveReceiver::installSoundsetViaFileDialog(*mViewMan);
    default:
      break;
  }
  return false;
}

bool AM_View_Button::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  // Without a choice, an item or a view manager there is nothing to decode, so the base class
  // answers.
  if (chosen == 0 || !item || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const auto [kind, number] = AM_MenuCommand::decode(item->value);
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    if (kind == kKindCommand && number == 1) {
      if (const auto* command = item->dataPointer<const AM_ViewCommand>())
        mActionId = command->code;
      return true;
    }
    if (kind == kKindCommand && number == 2) {
      if (auto* action = item->dataPointer<View_ButtonAction>()) {
        // Choosing an action works as a switch: one already attached is taken off again.
        if (isAttached(action))
          detachAction(action);
        else
          attachAction(action);
      }
      return true;
    }
    if (kind == kKindCommand && number == 100) {
      mPushOnly = mPushOnly ? 0 : 1;
      return true;
    }
    if (kind == kKindChoice) {
      // The menu may outlive a pane: only a pane still in the tree (and a formatter the
      // registrar keeps) is taken.
      if (number != 0)
        knob_common::chooseValueToString(*this, *item);
      else if (AM_ViewControl* pane = AM_ControlChoice::inTree(viewParts(), *item))
        attachClientPane(pane);
      invalidate();
      return true;
    }
  } else if (ownerTag == 0 && kind == kKindCommand && number >= kHelpWebsite &&
             number <= kHelpInstall) {
    if (number == kHelpGuide) {
      const ProductIdentity identity = viewParts()->session().productIdentity();
      const std::optional<std::filesystem::path> docs =
          SFindProductDirectory(12, 1, &identity, AM_STD::kMustExist);
      if (!docs) return false;
      // Guide and folder share one number, so the item's data decides which is opened. The guide
      // is searched for afresh and may be gone by now, which answers false.
      if (item->dataA == kGuideItem) {
        const std::optional<std::filesystem::path> guide =
            findUserGuide(*docs, identity.productName);
        return guide && AM_ViewOpener::instance().openDocument(*guide);
      }
      return AM_ViewOpener::instance().openFolder(*docs);
    }
    return performHelpCommand(number);
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

AM_ViewControl* AM_View_Button::clone(bool withSiblings, AM_ViewControl* parent, float dx,
                                      float dy) {
  AM_ViewControl* copy = AM_ViewControl::clone(withSiblings, parent, dx, dy);
  // The cast gives null for a null copy as well, so a failed clone passes through unchanged.
  if (auto* button = dynamic_cast<AM_View_Button*>(copy); button && mIsMaster) {
    // A copy of a master joins its group instead of leading a second one.
    button->mIsMaster = false;
    button->setMaster(this);
  }
  return copy;
}

// The two copies of master and pane go through the live lookups, so a link to a control that is
// gone is not handed on. A pane ends up driven by both buttons.
void AM_View_Button::copyPropertiesTo(AM_ViewControl* other) {
  auto* copy = dynamic_cast<AM_View_Button*>(other);
  if (!copy) return;
  copy->mOnValue = mOnValue;
  std::memcpy(copy->mOffText, mOffText, sizeof mOffText);
  std::memcpy(copy->mOnText, mOnText, sizeof mOnText);
  std::memcpy(copy->mTextAlignment, mTextAlignment, sizeof mTextAlignment);
  copy->mFontSize = mFontSize;
  copy->mTextOffset = mTextOffset;
  copy->mPushOnly = mPushOnly;
  copy->mActionId = mActionId;
  copy->mIsMaster = mIsMaster;
  copy->setMaster(master());
  if (AM_ViewControl* pane = clientPane()) copy->attachClientPane(pane);
  for (View_ButtonAction* action : attachedActions()) copy->attachAction(action);
}

// Writes lines that setProperty() can read back. Only a pane and a master still in the editor are
// written.
void AM_View_Button::outputProperties(std::string* out) {
  if (!out) return;
  AM_ViewControl::outputProperties(out);
  const char* name = getName();
  if (AM_ViewControl* pane = clientPane())
    appendPropertyLine(*out, name, "clientpane", 1, "%s", pane->getName());
  if (AM_View_Button* group = master())
    appendPropertyLine(*out, name, "master", 1, "%s", group->getName());
  // Written in hexadecimal, as setProperty() reads it: the link action becomes 5F6C6E6B.
  if (mActionId) appendPropertyLine(*out, name, "ActionID", 1, "%X", mActionId);
  if (mPushOnly) appendPropertyLine(*out, name, "PushOnly", 1, "Yes");
  writeButtonActionProperties(out);
}

void AM_View_Button::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::setProperty(name, id, value);
  if (!name) return;
  const char* text = value ? value : "";
  AM_ViewControl* root = mViewMan ? viewParts()->tree().getRoot() : nullptr;
  if (std::strcmp(name, "clientpane") == 0) {
    // The pane is searched by name in the present tree, so it must exist before this property is
    // set. An unknown name leaves the earlier pane attached.
    AM_ViewControl* pane = findControlByName(root, text);
    if (!pane)
      AM_STD::debugPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(),
                          text);
    else
      attachClientPane(pane);
  } else if (std::strcmp(name, "master") == 0) {
    auto* group = dynamic_cast<AM_View_Button*>(findControlByName(root, text));
    if (!group)
      AM_STD::debugPrintf("WOOOPS... %s wants master %s, but it doesn't exist...", getName(), text);
    // Unlike the pane, an unknown name, or a control that is not a button, clears the earlier
    // master.
    setMaster(group);
  } else if (std::strcmp(name, "ActionID") == 0) {
    unsigned int code = 0;
    // Text that does not start with a hexadecimal number clears the action.
    mActionId = AM_STD::sscanfArgs(text, "%X", &code) == 1 ? std::uint32_t(code) : 0;
  } else if (std::strcmp(name, "PushOnly") == 0) {
    mPushOnly = std::strcmp(text, "Yes") == 0 ? 1 : 0;
  } else if (std::strcmp(name, "buttonAction") == 0) {
    setButtonActionProperty(viewParts(), text);
  }
}

// Both states get the same text. mOnText is also what mouseDown() passes along with the link
// action, so changing the text changes that argument.
void AM_View_Button::setControlText(const char* text) {
  AM_STD::copyTextToField(mOffText, sizeof mOffText, text ? text : "");
  AM_STD::copyTextToField(mOnText, sizeof mOnText, text ? text : "");
  invalidate();
}

// Takes an action as exactly four characters and refuses other lengths without changing anything.
// The argument becomes the button's text, and push mode is switched off.
bool AM_View_Button::setControlAction(const char* actionId, const char* argument) {
  if (!actionId || std::strlen(actionId) != 4) return false;
  std::uint32_t code = 0;
  for (std::int32_t i = 0; i < 4; ++i) code = (code << 8) | std::uint8_t(actionId[i]);
  setAction(code, argument ? argument : "", false);
  return true;
}

void AM_View_Button::setAction(std::uint32_t actionId, const char* text, bool pushOnly) {
  mActionId = actionId;
  setControlText(text);
  mPushOnly = pushOnly ? 1 : 0;
}

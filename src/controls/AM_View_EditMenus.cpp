/*
 * A control that edits one chosen piece of a client control: an integer, a text, a property
 * record, one channel of a colour, a colour, graphic or parameter slot, or a layer. The show and
 * edit methods pick a mode and store raw pointers to the client and its data, so clientGone has to
 * clear them before that data goes. Mouse and menu handlers record undo first, then write, and
 * most edits end in applyValue, which clamps and tells the client. The timer runs the other way
 * and takes over changes made elsewhere. Drawing asks shownText for the wording, except for a
 * colour channel, which is drawn as a bar.
 */
#include "AM_View_EditMenus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_UndoObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const char kEditMenusColourSlots[4][32] = {"Background", "Border", "Text", "HiLite"};
// These numbers are positions in kEditMenusColourSlots, so the names and the numbers have to be
// reordered together.
constexpr std::int32_t kEditMenusBackground = 0, kEditMenusBorder = 1, kEditMenusTextColour = 2;
constexpr std::uint32_t kEditMenusSeparator = AM_ViewMenuItem::kSeparator;
constexpr std::int32_t kEditMenusDesignOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
constexpr std::int32_t kMaxEntry = 1024;  // the longest text entry the view manager opens

// The colour put into slot "Text" per channel, the channel's maximum and whether it is HSV.
struct ChannelRow {
  // A name that editColourComponent looks up among the registered colours to tint the field
  // itself; it does not touch the edited colour.
  const char* textColour;
  std::int32_t maximum;
  bool hsv;
};
// The row number is the channel number, so the order must match the channel constants: four RGBA
// rows, location, then hue, saturation and value. Hue counts whole degrees up to 360; the other
// channels map 0..1 onto 0..255.
constexpr ChannelRow kChannels[8] = {
    {"trans red", 255, false},   {"trans green", 255, false}, {"trans blue", 255, false},
    {"trans black", 255, false}, {"trans white", 255, false}, {"green", 360, true},
    {"orange", 255, true},       {"trans white", 255, true},
};

// The process-wide colour clipboard (all editors run on one thread).
float gColourClipboard[4] = {};
// Guards the four floats above: the paste item appears, and pasting works, just while this is
// true.
bool gColourCopied = false;

// The colour field's own commands.
constexpr std::uint32_t kCopyColourCommand = AM_MenuCommand::own(1);
// decode hands these back as the bare arguments 1 and 2 that performEditMenuCommand compares. The
// copy command and "iterate" below share the same encoding and are told apart by the menu's owner
// tag, 0 against the design tag.
constexpr std::uint32_t kPasteColourCommand = AM_MenuCommand::own(2);
// The design menu's own command "iterate".
constexpr std::uint32_t kIterateCommand = AM_MenuCommand::own(1);

// Copies at most size - 1 characters and the NUL (a longer text is cut).
void copyText(char* out, std::size_t size, const char* text) {
  // With no room even for the NUL, nothing may be written. Otherwise the result is terminated:
  // size 4 and "abcdef" give "abc", and a null text gives an empty string.
  if (size == 0) return;
  std::size_t n = 0;
  for (; text && n + 1 < size && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

// One change made through a field: the bytes of its target in the client before and after
// (an integer, a float, a bool or a text). The client's own name is restored through the client.
class FieldUndo : public AM_ControlBeforeAfterUndo<std::string> {
 public:
  // For a text, size is the capacity of the target, not its present length. The property name is
  // copied, cut to 31 characters, so the record does not depend on the caller's string; a null
  // name becomes empty.
  FieldUndo(AM_ViewControl* client, void* target, std::size_t size, bool text, const char* property)
      : AM_ControlBeforeAfterUndo("Change Setting", client),
        mTarget(target),
        mSize(size),
        mText(text) {
    std::snprintf(mProperty, sizeof mProperty, "%s", property ? property : "");
  }
  // The first snapshot has to be taken while the target still holds its old value, which is why
  // the callers push the record before they write.
  void prepare() override { mBefore = read(); }
  // Reports whether the step changed anything. A value that went from 3 to 5 and back to 3 yields
  // equal bytes and therefore false.
  bool end() override {
    mAfter = read();
    return mAfter != mBefore;
  }
  const void* target() const { return mTarget; }

 private:
  // A text is read up to its NUL, so leftover bytes behind it do not count as a change. Numbers
  // may contain zero bytes and are read with an explicit length.
  std::string read() const {
    if (mText) return std::string(static_cast<const char*>(mTarget));
    return std::string(static_cast<const char*>(mTarget), mSize);
  }
  // Puts a snapshot back by the route that suits the target: setName for the client's own name, a
  // bounded copy for other texts, raw bytes for numbers.
  void restore(const std::string& bytes) override {
    if (mText && mTarget == mControl->getName()) {
      mControl->setName(bytes.c_str());
    } else if (mText) {
      copyText(static_cast<char*>(mTarget), mSize, bytes.c_str());
    } else {
      std::memcpy(mTarget, bytes.data(), std::min(mSize, bytes.size()));
    }
    // The value was put back behind the client's back, so the client gets the same call as after a
    // direct property edit. Records of plain integers carry no property name and skip this.
    if (mProperty[0]) mControl->readExtraProperty(mProperty, 0, nullptr);
    mControl->invalidate();
  }

  void* mTarget;
  std::size_t mSize;
  bool mText;
  char mProperty[32] = {};
};

}  // namespace

// Must run before the target is written. Without a client or view manager it records nothing, and
// the edit itself still goes ahead.
void AM_View_EditMenus::pushUndo() {
  if (!mViewMan || !mClient) return;
  // One record per target and step: the group's records are undone front to back, so a second
  // record of the same target would put back a value from inside the step.
  const void* target = mMode == kInteger ? static_cast<const void*>(mIntegerTarget)
                       : mMode == kText  ? static_cast<const void*>(mText)
                                         : mProperty.value;
  if (AM_UndoObject* group = viewParts()->undos().pendingUndo()) {
    // Looks at the pending record itself first and then at its children. With wheel steps 3, 4, 5
    // the second call finds the record holding 3 and adds none, so undo returns to 3 and not to 4.
    for (AM_Tree* r = group; r; r = r == group ? group->firstChild() : r->nextSibling())
      if (auto* record = dynamic_cast<FieldUndo*>(r))
        if (record->target() == target) return;
  }
  switch (mMode) {
    case kInteger:
      if (mIntegerTarget)
        viewParts()->undos().pushUndo(
            new FieldUndo(mClient, mIntegerTarget, sizeof *mIntegerTarget, false, nullptr));
      return;
    case kText:
      if (mText)
        viewParts()->undos().pushUndo(
            new FieldUndo(mClient, mText, std::size_t(mTextLength), true, mProperty.name));
      return;
    // Integer and string properties do not arrive here, because showProperty turns them into
    // kInteger and kText. The record covers just the bytes of one bool or one float.
    case kProperty:
      if (mProperty.value)
        viewParts()->undos().pushUndo(
            new FieldUndo(mClient, mProperty.value,
                          mProperty.kind == AM_View_Property::kBool ? sizeof(bool) : sizeof(float),
                          false, mProperty.name));
      return;
    default:
      return;
  }
}

const AM_ControlTraits AM_View_EditMenus::kTraits{.typeName = "EditMenus",
                                                  .designMenuOrder = 80,
                                                  .defaultWidth = 64,
                                                  .defaultHeight = 12,
                                                  .caption = AM_CaptionPlacement::kLeftBelow,
                                                  .colourSlots = kEditMenusColourSlots,
                                                  .inTimerChain = true,
                                                  .takesWheelGestures = true};

AM_View_EditMenus::AM_View_EditMenus(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

AM_View_EditMenus::~AM_View_EditMenus() {
  // The open entry works on mEntry, so it has to end before the buffer is freed. The owner test
  // keeps an entry that belongs to another control running.
  if (mEntry && mViewMan) {
    // An entry still open on the copy ends before the copy goes.
    if (viewParts()->textEntry().textEntryOwner() == this)
      viewParts()->textEntry().abortTextInput(false);
  }
  delete[] mEntry;
}

// Drops the raw pointers into the client, and ignores the news when another control goes. The mode
// stays as it was, so the handlers rely on their null tests of client and target afterwards.
void AM_View_EditMenus::clientGone(const AM_ViewControl* control) {
  if (!control || control != mClient) return;
  mClient = nullptr;
  // With both this and the client null, the next timer tick sees no difference and leaves the
  // emptied text alone.
  mLastShown = nullptr;
  mText = nullptr;
  mIntegerTarget = nullptr;
  mColour = nullptr;
  mProperty = AM_View_Property();
  mDisplay[0] = 0;
  mNames = nullptr;
  // No redraw here: the client may go while the whole tree is being taken down.
}

// Forgets the previous target so that no old pointer survives a change of mode. mProperty is left
// alone on purpose of order: showProperty fills it before it comes here through editInteger or
// editText, and pushUndo still needs its name.
void AM_View_EditMenus::startMode(AM_ViewControl* client, std::int32_t mode) {
  mClient = client;
  mMode = mode;
  mLastShown = nullptr;
  mText = nullptr;
  mIntegerTarget = nullptr;
  mColour = nullptr;
  mNames = nullptr;
}

// --- pointing the field -------------------------------------------------------------------------

void AM_View_EditMenus::showProperty(AM_ViewControl* client, const AM_View_Property& property) {
  // Copies the record, so the caller's may go; the value pointer in it still points at the
  // client's data and must stay valid.
  mProperty = property;
  switch (property.kind) {
    case AM_View_Property::kInt:
      editInteger(client, property.name, static_cast<std::int32_t*>(property.value),
                  property.enumCount > 0 ? property.enumNames : nullptr,
                  std::int32_t(property.minimum), std::int32_t(property.maximum));
      // The names are indexed by value minus minimum, so the range must not run past them. Minimum
      // 1, maximum 16 and 4 names give min(16, 1 + 4 - 1) = 4.
      if (property.enumNames && property.enumCount > 0)
        // Never more names than the record has.
        mMaximum = std::min(mMaximum, mMinimum + property.enumCount - 1);
      return;
    case AM_View_Property::kString:
      editText(client, static_cast<char*>(property.value), property.capacity, property.name);
      return;
    default:
      startMode(client, kProperty);
      setCaptionText(property.name);
      mNames = property.enumCount > 0 ? property.enumNames : nullptr;
      // These whole-number bounds serve the lookup of names in shownText. The wheel clamps a float
      // with the record's own bounds, fractions included.
      mMinimum = std::int32_t(property.minimum);
      mMaximum = std::int32_t(property.maximum);
      invalidate();
  }
}

// A null target is accepted and makes the field inert: press, drag and wheel then change nothing.
// A null caption keeps the present one.
void AM_View_EditMenus::editInteger(AM_ViewControl* client, const char* caption,
                                    std::int32_t* target, const char (*names)[32],
                                    std::int32_t minimum, std::int32_t maximum) {
  startMode(client, kInteger);
  mIntegerTarget = target;
  mNames = names;
  mMinimum = minimum;
  mMaximum = maximum;
  // Taken over unclamped, so that merely pointing the field does not alter the client. A target of
  // 20 with range 0..16 shows 20 until the first edit brings it to 16.
  if (target) mValue = *target;
  if (caption) setCaptionText(caption);
  invalidate();
}

// Common start of the colour, graphic and port modes. The caption tells two cases apart: no client
// gives the withoutClient text, a client without a name for this slot gives "n/a".
void AM_View_EditMenus::showSlot(AM_ViewControl* client, std::int32_t mode, std::int32_t index,
                                 const char* slotName, const char* withoutClient) {
  startMode(client, mode);
  mIndex = index;
  setCaptionText(!client ? withoutClient : slotName ? slotName : "n/a");
  updateText();
  invalidate();
}

void AM_View_EditMenus::showColourSlot(AM_ViewControl* client, std::int32_t index) {
  showSlot(client, kColourSlot, index, client ? client->getColourSlotName(index) : nullptr,
           "no colour object");
}

void AM_View_EditMenus::editColourComponent(AM_ViewControl* client, AM_Colour* colour,
                                            std::int32_t channel) {
  startMode(client, kColourComponent);
  mColour = colour;
  // Clamped before use because it indexes kChannels: 9 becomes 7, -1 becomes 0.
  mChannel = std::clamp(channel, 0, 7);
  mHsv = kChannels[mChannel].hsv;
  mMinimum = 0;
  mMaximum = kChannels[mChannel].maximum;
  // Recolours this field's own text slot. draw fills the alpha and location bars with it and falls
  // back to black if the slot is empty.
  if (mViewMan)
    setColour(viewParts()->graphics().findColour(kChannels[mChannel].textColour),
              kEditMenusTextColour);
  if (mColour) mValue = componentValue();
  updateText();
  invalidate();
}

void AM_View_EditMenus::showGraphicSlot(AM_ViewControl* client, std::int32_t index) {
  showSlot(client, kGraphicSlot, index, client ? client->getGraphicSlotName(index) : nullptr,
           "no graphic object");
}

void AM_View_EditMenus::showParameterPort(AM_ViewControl* client, std::int32_t index) {
  const ParameterPortDescription* port = client ? client->getPortDescription(index) : nullptr;
  showSlot(client, kParameterPort, index, port ? port->name : nullptr, "no parameters");
}

// Nothing is cached for a layer: shownText asks the client for the name at each draw. The timer
// does not watch layers, so a change made elsewhere shows at the next redraw.
void AM_View_EditMenus::showLayer(AM_ViewControl* client, std::int32_t index) {
  startMode(client, kLayer);
  mIndex = index;
  invalidate();
}

void AM_View_EditMenus::editText(AM_ViewControl* client, char* text, std::int32_t length,
                                 const char* caption) {
  startMode(client, kText);
  mText = text;
  // The length is a capacity that includes the NUL. At least 1 keeps the entry buffer valid, and
  // 2000 becomes 1024, which leaves 1023 characters to type.
  mTextLength = std::clamp(length, 1, kMaxEntry);
  if (caption) setCaptionText(caption);
  updateText();
  invalidate();
}

// --- text and values ----------------------------------------------------------------------------

void AM_View_EditMenus::updateText() {
  // Fills the cached mDisplay for the slot, port and text modes. The other modes return untouched
  // because shownText formats them from live values.
  const char* text = nullptr;
  switch (mMode) {
    case kColourSlot: {
      const AM_Colour* colour = mClient ? mClient->getColour(mIndex) : nullptr;
      text = colour ? colour->getName() : " . ";
      break;
    }
    case kGraphicSlot: {
      const AM_Graphic* graphic = mClient ? mClient->getGraphic(mIndex) : nullptr;
      text = graphic ? graphic->getName() : " . ";
      break;
    }
    case kParameterPort: {
      ParameterPort* port = mClient ? mClient->getPort(mIndex) : nullptr;
      const ParameterInfo* p = port ? port->parameter : nullptr;
      // A port may exist with no parameter bound to it; both cases show the same placeholder.
      if (!p) {
        text = " . ";
        break;
      }
      AM_View_Interface* provider = viewInterface();
      const AM_ModuleDescription* module =
          provider ? provider->getModuleInfo(p->moduleID) : nullptr;
      char line[128];
      // An unknown module leaves ": name". The line is composed at full length and then cut to the
      // size of mDisplay, hence the return before the shared copy at the end.
      std::snprintf(line, sizeof line, "%s: %s", module ? module->displayName : "", p->longName);
      copyText(mDisplay, sizeof mDisplay, line);
      return;
    }
    case kText:
      // At most 62 characters of the target.
      std::snprintf(mDisplay, 63, "%s", mText ? mText : "");
      return;
    default:
      return;
  }
  copyText(mDisplay, sizeof mDisplay, text);
}

// Returns the channel in the colour's own units: hue in degrees, the rest as fractions. Without a
// colour it is 0.
float AM_View_EditMenus::component() const {
  if (!mColour) return 0.0f;
  switch (mChannel) {
    case kRed:
      return mColour->red();
    case kGreen:
      return mColour->green();
    case kBlue:
      return mColour->blue();
    case kAlpha:
      return mColour->alpha();
    case kLocation:
      return mColour->getLocation();
    case kHue:
      return mColour->hue();
    case kSaturation:
      return mColour->saturation();
    default:
      return mColour->value();
  }
}

// Takes the units that component() returns. The first four channel constants must be 0 to 3, since
// they index the RGBA array directly.
void AM_View_EditMenus::setComponent(float v) {
  if (!mColour) return;
  float rgba[4];
  mColour->getRGBAf(rgba);
  switch (mChannel) {
    case kRed:
    case kGreen:
    case kBlue:
    case kAlpha:
      rgba[mChannel] = v;
      mColour->setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
      return;
    case kLocation:
      mColour->setLocation(v);
      return;
    case kHue:
      // setHSV takes the three parts together, so the two that are not edited are read back and
      // passed on. The RGB side is brought up to date by the caller, applyValue.
      mColour->setHSV(v, mColour->saturation(), mColour->value());
      return;
    case kSaturation:
      mColour->setHSV(mColour->hue(), v, mColour->value());
      return;
    default:
      mColour->setHSV(mColour->hue(), mColour->saturation(), v);
  }
}

std::int32_t AM_View_EditMenus::componentValue() const {
  const float c = component();
  if (mChannel == kHue) return std::int32_t(c);
  // Rounds to the nearest step: 0.5 becomes 128. The rounding also lets the k / 255 written by
  // applyValue read back as k; plain truncation could give k - 1, and the timer would then move
  // the value.
  return std::int32_t(c * 255.0f + 0.5f);
}

// Final stage of an edit. Integer and colour modes clamp mValue and write it here; for a property
// the caller has already written the value, so just the notifications remain.
void AM_View_EditMenus::applyValue() {
  switch (mMode) {
    case kInteger:
      // With this nesting the minimum wins if the bounds are crossed, a case in which std::clamp
      // would be undefined.
      mValue = std::max(std::min(mValue, mMaximum), mMinimum);
      if (mIntegerTarget && *mIntegerTarget != mValue) {
        *mIntegerTarget = mValue;
        invalidate();
      }
      if (mClient) mClient->invalidate();
      break;
    case kColourComponent: {
      if (!mColour) break;
      mValue = std::max(std::min(mValue, mMaximum), 0);
      const float before = component();
      // Turns whole steps into the colour's units: 128 becomes about 0.502, while a hue of 200
      // stays 200.
      setComponent(float(mValue) * (mChannel == kHue ? 1.0f : 1.0f / 255.0f));
      if (component() != before) invalidate();
      // The HSV channels were set without their RGB counterpart, so RGB has to be derived before
      // the client uses the colour.
      if (mHsv) mColour->updateRGBFromHSV();
      if (mClient) mClient->mouseWheel(0.0f, 0);
      break;
    }
    case kProperty:
      if (mClient) mClient->invalidate();
      break;
    default:
      break;
  }
  // Sent even if clamping left the value where it was, so a receiver must not take it as proof of
  // a change.
  if (mClient) mClient->receive(this, kValueEdited, 0, nullptr);
  invalidate();
}

// Items carry the offset from the minimum, not the value. With range 1..4 and value 3 the offsets
// 0 to 3 are added, offset 2 is ticked and its item id returned; 0 means no item was ticked.
std::int32_t AM_View_EditMenus::addValueNameItems() {
  if (!mViewMan || !hasNames()) return 0;
  std::int32_t ticked = 0;
  for (std::int32_t n = 0; n <= mMaximum - mMinimum; ++n) {
    const bool current = mMinimum + n == mValue;
    const std::int32_t id =
        viewParts()->menus().addMenuItem(0, AM_MenuCommand::encode(kValueNameCommand, n), mNames[n],
                                         0, AM_ViewMenuItem::checkedIf(current), 0);
    if (current) ticked = id;
  }
  return ticked;
}

// --- refresh ------------------------------------------------------------------------------------

void AM_View_EditMenus::timer() {
  // A hidden field skips the work. Since the comparisons below are with what it last stored, the
  // first tick after it reappears catches up.
  if (!isVisible(false)) return;
  switch (mMode) {
    case kInteger:
      if (mIntegerTarget && *mIntegerTarget != mValue) {
        mValue = *mIntegerTarget;
        invalidate();
      }
      return;
    case kColourSlot:
    case kGraphicSlot:
    case kParameterPort: {
      const void* current = nullptr;
      if (mClient) {
        if (mMode == kColourSlot) current = mClient->getColour(mIndex);
        if (mMode == kGraphicSlot) current = mClient->getGraphic(mIndex);
        if (mMode == kParameterPort)
          if (ParameterPort* port = mClient->getPort(mIndex)) current = port->parameter;
      }
      // Compares addresses, not names, so the text is rebuilt when another object sits in the
      // slot, or when one arrives or leaves.
      if (current != mLastShown) {
        mLastShown = current;
        updateText();
        invalidate();
      }
      return;
    }
    case kText:
      // The 62 matches the cut in updateText. Comparing further would find a longer text different
      // at each tick and redraw without end.
      if (mText && std::strncmp(mText, mDisplay, 62) != 0) {
        updateText();
        invalidate();
      }
      return;
    case kColourComponent:
      if (mColour && componentValue() != mValue) {
        mValue = componentValue();
        invalidate();
      }
      return;
    default:
      return;
  }
}

// --- messages and text entry --------------------------------------------------------------------

void AM_View_EditMenus::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  // The buffer identifies the entry as this field's own; the extra null test stops a message with
  // null data from matching while no entry was ever opened.
  if (code == AM_ViewMessage::kTextInputFinished && data == mEntry && mEntry) {
    finishTextEntry(argument != 0);
    if (!(getFlags() & kFlagEditable)) {
      // Rebuilds the text from the target, which also brings back the old wording after an
      // abandoned entry.
      updateText();
      invalidate();
    }
    return;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// Makes a finished entry an undo step of its own: record the old text, write, commit. An abandoned
// entry leaves the target as it was, because typing happened in a copy.
void AM_View_EditMenus::finishTextEntry(bool commit) {
  if (!commit || mMode != kText || !mText || !mEntry) return;
  pushUndo();
  writeText();
  if (mViewMan) viewParts()->undos().commitUndo();
}

void AM_View_EditMenus::writeText() {
  // Compares addresses: the question is whether the target is the client's own name buffer, not
  // whether the texts are equal.
  if (mClient && mText == mClient->getName()) {
    // The client's name goes through the client: its name index follows, and a quote (the GUI
    // text has no escape for it) would make the saved layout unreadable.
    if (std::strchr(mEntry, '\'')) {
      AM_STD::debugPrintf("A control name cannot hold \"'\": %s keeps its name",
                          mClient->getName());
      return;
    }
    // An empty entry keeps the old name.
    if (mEntry[0]) mClient->setName(mEntry);
  } else {
    copyText(mText, std::size_t(mTextLength), mEntry);
  }
  if (mClient) {
    mClient->invalidate();
    mClient->receive(this, kValueEdited, 0, nullptr);
  }
}

// --- mouse --------------------------------------------------------------------------------------

void AM_View_EditMenus::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (!mViewMan) return;
  if (mMode == kText && mText) {
    // The buffer of the last entry is kept until the next one starts or the field is destroyed, so
    // it is released here before a new one is made.
    delete[] mEntry;
    mEntry = new char[std::size_t(mTextLength)];
    copyText(mEntry, std::size_t(mTextLength), mText);
    viewParts()->textEntry().beginTextInput(this, mEntry, mTextLength, mEntry, false);
  } else if (mMode == kProperty && mProperty.kind == AM_View_Property::kFloat && mProperty.value) {
    // A double click puts a float property back to its default. The order matters: record the old
    // value, write, let the client read the property, then notify.
    pushUndo();
    *static_cast<float*>(mProperty.value) = mProperty.defaultValue;
    if (mClient) mClient->readExtraProperty(mProperty.name, 0, nullptr);
    applyValue();
  }
}

// The client must not be null; mouseDown checks that. The menu is opened for the client with the
// design owner tag, since the set and connect commands in it are the client's to carry out and
// have no handling in this field.
void AM_View_EditMenus::showSlotMenu(const AM_Point& point) {
  AM_IViewParts& v = *viewParts();
  switch (mMode) {
    case kColourSlot:
      // An index outside the client's slots opens nothing; the check has to come before beginMenu
      // so that no half-built menu is left.
      if (mIndex < 0 || mIndex >= mClient->getNumColourSlots()) return;
      v.menus().beginMenu(mClient, point, kEditMenusDesignOwnerTag);
      v.menus().addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kSetColour, mIndex), "None",
                            0, 0, 0);
      v.menus().addMenuItem(0, 0, "-", 0, kEditMenusSeparator, 0);
      v.menus().addSubMenu(0, "Standard", 0, false);
      v.menus().addSubMenu(0, "Default", 0, false);
      mClient->requestColourMenuEntries(0, mIndex);
      break;
    case kGraphicSlot: {
      if (mIndex < 0 || mIndex >= mClient->getNumGraphicSlots()) return;
      v.menus().beginMenu(mClient, point, kEditMenusDesignOwnerTag);
      const char* copied = v.drawing().copiedGraphicName();
      // The clipboard holds a name, not a pointer, so a graphic deleted since it was copied is
      // simply not found. The paste item then shows the neutral wording and carries null.
      AM_Graphic* graphic = copied[0] ? v.graphics().findGraphic(copied) : nullptr;
      char text[64];
      if (graphic)
        std::snprintf(text, sizeof text, "Paste %s", graphic->getName());
      else
        std::snprintf(text, sizeof text, "Paste Copied");
      v.menus().addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, mIndex), text, 0,
                            0, AM_ViewMenuItem::dataOf(graphic));
      v.menus().buildGraphicsMenu(
          std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, mIndex)), 0);
      break;
    }
    case kParameterPort: {
      const ParameterPortDescription* port = mClient->getPortDescription(mIndex);
      if (!port) {
        AM_STD::debugPrintf("menu error - ctrl port null");
        return;
      }
      AM_View_Interface* provider = v.values();
      const std::int32_t modules = provider ? provider->getNumModuleInfos() : 0;
      std::int32_t shown = mClient->getParametersMenuModule();
      // The module last shown may lie outside the present list; the first one is used instead.
      if (shown < 0 || shown >= modules) shown = 0;
      v.menus().beginMenu(mClient, point, kEditMenusDesignOwnerTag);
      const AM_ModuleDescription* module = provider ? provider->getModuleInfo(shown) : nullptr;
      char title[64];
      std::snprintf(title, sizeof title, "Module: %s", module ? module->displayName : "");
      const std::int32_t select = v.menus().addSubMenu(0, title, 0, false);
      // This submenu picks whose parameters are listed below it, which keeps the main list to one
      // module.
      for (std::int32_t i = 0; i < modules; ++i)
        if (const AM_ModuleDescription* m = provider->getModuleInfo(i))
          v.menus().addMenuItem(select,
                                AM_MenuCommand::encode(AM_MenuCommand::kShowModuleParameters, i),
                                m->displayName, 0, AM_ViewMenuItem::checkedIf(i == shown), 0);
      const ParameterPort* bound = mClient->getPort(mIndex);
      const std::int32_t parameters = provider ? provider->getNumParameters(false) : 0;
      for (std::int32_t i = 0; i < parameters; ++i) {
        const ParameterInfo* p = provider->getParameterInfo(i, false);
        // Lists a parameter if it belongs to the shown module, is not preset-only and has a value
        // type this port accepts, so an incompatible binding cannot be picked here.
        if (!p || p->moduleID != shown || isPresetOnly(*p) || !port->accepts(p->valueType))
          continue;
        v.menus().addMenuItem(
            0, AM_MenuCommand::encode(AM_MenuCommand::kConnectPort, mIndex), p->longName, 0,
            AM_ViewMenuItem::checkedIf(bound && bound->parameter == p), AM_ViewMenuItem::dataOf(p));
      }
      break;
    }
    default:
      return;
  }
  v.menus().showMenu();
  // If the choice has already taken effect when showMenu returns, the field follows at once;
  // otherwise a later tick picks it up.
  timer();
}

// Returns true just for the two cases mouseDrag works on: a plain integer and a colour channel.
// Toggles, menus and layer choices are finished with the press.
bool AM_View_EditMenus::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!mViewMan) return false;
  mLastPoint = point;
  switch (mMode) {
    case kInteger:
      if (!mIntegerTarget) return false;
      // The press opens the gesture's undo step; the release commits it.
      pushUndo();
      // Tested before the names, so a 0..1 integer toggles on a click even when it has value
      // names.
      if (mMinimum == 0 && mMaximum == 1) {
        mValue = mValue ? 0 : 1;
        applyValue();
        return false;
      }
      if (hasNames()) {
        viewParts()->menus().beginMenu(this, point, 0);
        // The choice comes back through performEditMenuCommand, which calls pushUndo again. If the
        // step opened by this press is still pending then, its record is found and not doubled.
        addValueNameItems();
        viewParts()->menus().showMenu();
        return false;
      }
      return true;
    case kColourSlot:
    case kGraphicSlot:
    case kParameterPort:
      if (mClient) showSlotMenu(point);
      return false;
    case kColourComponent:
      if (!mColour) return false;
      if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
        viewParts()->menus().beginMenu(this, point, 0);
        viewParts()->menus().addMenuItem(0, kCopyColourCommand, "copy", 0, 0, 0);
        if (gColourCopied)
          viewParts()->menus().addMenuItem(0, kPasteColourCommand, "paste", 0, 0, 0);
        viewParts()->menus().showMenu();
        return false;
      }
      return true;
    case kLayer:
      if (mClient) mClient->selectLayer(mIndex);
      invalidate();
      return false;
    case kProperty:
      // A press acts on a bool alone. A float property is changed by the wheel and reset by a
      // double click.
      if (mProperty.kind == AM_View_Property::kBool && mProperty.value) {
        pushUndo();
        bool* flag = static_cast<bool*>(mProperty.value);
        *flag = !*flag;
        if (mClient) mClient->readExtraProperty(mProperty.name, 0, nullptr);
        applyValue();
      }
      return false;
    default:
      return false;
  }
}

void AM_View_EditMenus::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mMode == kInteger && mIntegerTarget) {
    // Dragging up raises the value, one step per 5 units.
    const std::int32_t steps = std::int32_t((mLastPoint.y - point.y) / 5.0f);
    if (steps == 0) return;
    mValue += steps;
    mLastPoint = point;
    applyValue();
  } else if (mMode == kColourComponent && mColour) {
    // Horizontal here, one step per unit to the right, to match the bar. applyValue clamps mValue
    // after each move, so turning back at an end takes effect without first undoing an overshoot.
    mValue += std::int32_t(point.x - mLastPoint.x);
    mLastPoint = point;
    applyValue();
  }
}

bool AM_View_EditMenus::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  if ((mMode == kInteger && mIntegerTarget) || (mMode == kColourComponent && mColour)) {
    // The wheel gesture's steps are one undo step.
    pushUndo();
    // The amount is cut to whole steps: 2.0 adds 2, while 0.4 adds nothing.
    mValue += std::int32_t(amount);
    applyValue();
    return true;
  }
  if (mMode == kProperty && mProperty.kind == AM_View_Property::kFloat && mProperty.value) {
    pushUndo();
    // One wheel unit moves a float by the record's step, within the record's own bounds;
    // std::clamp needs the minimum not to exceed the maximum.
    float* v = static_cast<float*>(mProperty.value);
    *v = std::clamp(*v + amount * mProperty.step, mProperty.minimum, mProperty.maximum);
    if (mClient) mClient->readExtraProperty(mProperty.name, 0, nullptr);
    applyValue();
    return true;
  }
  // The wheel is reported as handled in the remaining modes too, though nothing changes.
  return true;
}

// --- menus --------------------------------------------------------------------------------------

bool AM_View_EditMenus::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                               std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A menu closed without a choice ends here and counts as handled.
  if (chosen == 0 || !item) return true;
  const auto [kind, argument] = AM_MenuCommand::decode(item->value);
  if (ownerTag == 0 && kind == AM_MenuCommand::kOwn) {
    if (mMode == kColourComponent && mColour && argument == 1) {
      // Copies red, green, blue and alpha together, whichever channel this field edits; the
      // location is not part of it.
      mColour->getRGBAf(gColourClipboard);
      gColourCopied = true;
      return true;
    }
    if (mMode == kColourComponent && mColour && argument == 2 && gColourCopied) {
      mColour->setRGBAf(gColourClipboard[0], gColourClipboard[1], gColourClipboard[2],
                        gColourClipboard[3]);
      // Pasting sets the RGB side, so HSV must be derived before componentValue runs, or a hue,
      // saturation or value field would read the old figure.
      mColour->updateHSVFromRGB();
      mValue = componentValue();
      if (mClient) mClient->invalidate();
      invalidate();
      return true;
    }
    if (mMode == kGraphicSlot && argument == 1 && mClient && mViewMan) {
      const AM_Graphic* graphic = mClient->getGraphic(mIndex);
      viewParts()->drawing().setCopiedGraphicName(graphic ? graphic->getName() : "");
      return true;
    }
  }
  if (ownerTag == 0 && kind == kValueNameCommand && mMode == kInteger && hasNames()) {
    // Checks the offset against the present range, which may have shrunk since the menu was built.
    if (argument <= mMaximum - mMinimum) {
      pushUndo();
      mValue = mMinimum + argument;
      applyValue();
      // A menu choice is a complete edit, so its step is closed here without waiting for a mouse
      // release.
      if (mViewMan) viewParts()->undos().commitUndo();
      if (mClient) mClient->updateDesignRows();
    }
    return true;
  }
  if (ownerTag == kEditMenusDesignOwnerTag && std::uint32_t(item->value) == kIterateCommand) {
    mIterate = !mIterate;
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// Starts from the common design menu and appends the field's own item. With open false the menu is
// left unshown, so a caller can append more to it.
bool AM_View_EditMenus::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, kEditMenusSeparator, 0);
  viewParts()->menus().addMenuItem(0, kIterateCommand, "iterate", 0,
                                   AM_ViewMenuItem::checkedIf(mIterate), 0);
  return open ? viewParts()->menus().showMenu() : true;
}

// --- drawing ------------------------------------------------------------------------------------

void AM_View_EditMenus::shownText(char (&out)[kDisplayLength]) const {
  // Starting out empty lets the early returns below mean "nothing to show", which draw then skips.
  out[0] = 0;
  if (mMode == kColourComponent && !mColour) return;
  if (hasNames() && (mMode == kInteger || mMode == kProperty)) {
    std::int32_t n = mValue - mMinimum;
    if (mMode == kProperty && mProperty.value) {
      // A named property is read as a float, so names may accompany float values alone. With
      // minimum 1 a value of 3.0 gives offset 2, the third name; a value outside the range shows
      // nothing.
      n = std::int32_t(*static_cast<const float*>(mProperty.value)) - mMinimum;
    }
    if (n >= 0 && n <= mMaximum - mMinimum) copyText(out, sizeof out, mNames[n]);
    return;
  }
  switch (mMode) {
    case kInteger:
      if (mIntegerTarget) std::snprintf(out, sizeof out, "%d", int(mValue));
      return;
    case kColourSlot:
    case kGraphicSlot:
    case kParameterPort:
    case kText:
      copyText(out, sizeof out, mDisplay);
      return;
    case kLayer: {
      const char* name = mClient ? mClient->getLayerName(mIndex) : nullptr;
      if (!name) return;
      if (mClient->getCurrentLayer() == mIndex)
        std::snprintf(out, sizeof out, "* %s", name);
      else
        copyText(out, sizeof out, name);
      return;
    }
    case kProperty:
      if (!mProperty.value) return;
      // A float gets its decimals from its step: 0.001 shows four, 0.05 shows two, so that a
      // single step stays visible.
      if (mProperty.kind == AM_View_Property::kBool)
        copyText(out, sizeof out, *static_cast<const bool*>(mProperty.value) ? "YES" : "NO");
      else
        std::snprintf(out, sizeof out, mProperty.step < 0.01f ? "%.4f" : "%.2f",
                      double(*static_cast<const float*>(mProperty.value)));
      return;
    default:
      return;
  }
}

void AM_View_EditMenus::draw(AM_Context* context) {
  if (!context) return;
  context->setFontSize(mFontSize);
  paintBackdrop(context, mBounds, getColour(kEditMenusBackground), getColour(kEditMenusBorder),
                1.0f);
  AM_Colour* text = getColour(kEditMenusTextColour);
  if (mMode == kColourComponent) {
    if (!mColour) return;
    const AM_Rect bar{mBounds.x + 1.0f, mBounds.y + 1.0f, mBounds.width - 2.0f,
                      mBounds.height - 2.0f};
    if (bar.width <= 0.0f || bar.height <= 0.0f) return;
    // Alpha and location have no sweep; the filled share of the bar is the value itself. A value
    // of 0.25 on a bar 60 wide fills 15.
    if (mChannel == kAlpha || mChannel == kLocation) {
      if (text)
        context->setPaintColour(text);
      else
        context->setPaintRGBA32(0x000000FF);
      context->fillRect(
          {bar.x, bar.y, bar.width * std::clamp(component(), 0.0f, 1.0f), bar.height});
    } else {
      // The channel's sweep with the other channels of the edited colour, opaque.
      AM_Colour sweep;
      // The sweep works on a local copy, so the edited colour is not disturbed, and alpha 1 keeps
      // a transparent colour's bar visible.
      sweep.setRGBAf(mColour->red(), mColour->green(), mColour->blue(), 1.0f);
      if (mHsv) sweep.updateHSVFromRGB();
      // At least two columns, because the next step divides by columns - 1. The first column then
      // shows 0 and the last one the full range.
      const std::int32_t columns = std::max(2, std::int32_t(bar.width));
      const float range = mChannel == kHue ? 360.0f : 1.0f;
      for (std::int32_t i = 0; i < columns; ++i) {
        const float v = float(i) * range / float(columns - 1);
        if (mHsv) {
          sweep.setHSV(mChannel == kHue ? v : sweep.hue(),
                       mChannel == kSaturation ? v : sweep.saturation(),
                       mChannel == kValue ? v : sweep.value());
          sweep.updateRGBFromHSV();
        } else {
          float rgba[4];
          sweep.getRGBAf(rgba);
          rgba[mChannel] = v;
          sweep.setRGBAf(rgba[0], rgba[1], rgba[2], 1.0f);
        }
        context->setPaintColour(&sweep);
        // The extra half unit overlaps the neighbouring column and hides seams from fractional
        // widths.
        context->fillRect({bar.x + float(i) * bar.width / float(columns), bar.y,
                           bar.width / float(columns) + 0.5f, bar.height});
      }
      // Marks the current value: a hue of 180 out of 360 lands in the middle. The floor of 1
      // avoids a division by zero. White is drawn over a wider black line so the mark stands out
      // on light and dark colours.
      const float x = bar.x + bar.width * float(mValue) / float(std::max(1, mMaximum));
      context->setPaintRGBA32(0x000000FF);
      context->fillRect({x - 1.5f, bar.y, 3.0f, bar.height});
      context->setPaintRGBA32(0xFFFFFFFF);
      context->fillRect({x - 0.5f, bar.y, 1.0f, bar.height});
    }
    return;
  }
  if (text)
    context->setPaintColour(text);
  else
    context->setPaintRGBA32(0x000000FF);
  // The offset is applied to a copy, so it moves the text and not the backdrop.
  AM_Rect r = mBounds;
  r.y += mVerticalOffset;
  if (mMode == kLayer && mClient && !mClient->getLayerName(mIndex)) {
    AM_STD::debugPrintf("eeek, layername is NULL");
    return;
  }
  char shown[kDisplayLength];
  shownText(shown);
  if (!shown[0]) return;
  // Layer names and unnamed float values are set left; the remaining texts follow the field's own
  // alignment.
  const bool leftAligned =
      !hasNames() &&
      (mMode == kLayer || (mMode == kProperty && mProperty.kind != AM_View_Property::kBool));
  context->drawText(shown, r, leftAligned ? AM_Context::kAlignLeft : mAlignment,
                    mVerticalAlignment != 0);
}

// --- description lines ------------------------------------------------------------------------

void AM_View_EditMenus::copyPropertiesTo(AM_ViewControl* other) {
  // Copies the look and the iterate flag. Client, mode and target stay behind, so the copy has to
  // be pointed by itself; a control of another type is left untouched.
  auto* to = dynamic_cast<AM_View_EditMenus*>(other);
  if (!to) return;
  to->mIterate = mIterate;
  to->mAlignment = mAlignment;
  to->mVerticalAlignment = mVerticalAlignment;
  to->mFontSize = mFontSize;
  to->mVerticalOffset = mVerticalOffset;
}

void AM_View_EditMenus::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  // The line is written just when the flag is on, so its absence in a saved layout means off.
  if (!out || !mIterate) return;
  appendPropertyLine(*out, getName(), "iterate", 1, "yes");
}

void AM_View_EditMenus::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "iterate") == 0) {
    // The presence of the line is enough; id and value are not looked at, so there is no text that
    // switches the flag off here.
    mIterate = true;
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}

bool AM_View_EditMenus::isColourCopied() { return gColourCopied; }

// Clearing the flag is sufficient: the stored floats stay, but the paste item and the paste
// command both test the flag first.
void AM_View_EditMenus::clearColourClipboard() { gColourCopied = false; }

/*
 * Maps mouse input on a round dial to snapshot numbers and turns these into parameter indices.
 * Drags and the wheel go through turnTo, which stores the position, may select the nearest
 * snapshot and sends the value; a click on the ring goes straight to selectSnapshot. Entries live
 * side by side in mBase and mAlias, where -1 means empty, and copy, paste and interpolation find
 * their parameters through getSnapshotParameter. Opening the menu on the ring records the clicked
 * snapshot, which performEditMenuCommand uses afterwards, so the menu has to come first.
 */
#include "AM_View_SnapshotDial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_GraphicsTypes.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ModuleDescription.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kSnapshotDialValueTypes[] = {k_float};
const std::uint32_t kSnapshotDialMeterTypes[] = {k_meter};
// The port numbers 0 and 1 are written out as plain numbers in the methods below, for example in
// setParameterValue and timer, so a change here has to be carried through there.
const ParameterPortDescription kDialPorts[] = {
    {0, "SnapshotDial Value", 1, kSnapshotDialValueTypes},
    {1, "Snapshot Meter", 1, kSnapshotDialMeterTypes}};
const char kDialColourNames[3][32] = {"Background", "Border", "Value"};
const char kDialGraphicNames[7][32] = {
    "SnapshotDialBackground", "SnapshotDialValue", "SelectCirc", "DialCirc",
    "DialHighlite",           "DialDownlite",      "DialMeter"};
// The order must match kDialGraphicNames, because draw passes these numbers to getGraphic as slot
// indices.
enum Graphic {
  kBackgroundGraphic,
  kValueGraphic,
  kSelectCirc,
  kDialCirc,
  kHighlite,
  kDownlite,
  kDialMeter
};
constexpr double kSnapshotDialPi = 3.14159265358979323846;
// The module and parameter parts of an "s_parameter" value are this long at most.
constexpr std::size_t kNamePart = 15;

std::uint32_t snapshotDialCommand(std::int32_t n) { return AM_MenuCommand::own(n); }

// The first name of a NUL-separated list of names.
std::string firstName(const char* names, std::size_t capacity) {
  // strnlen stops at the first NUL or at the capacity, so a field filled to its end without a
  // terminator is not read past.
  return std::string(names, strnlen(names, capacity));
}

}  // namespace

const AM_ControlTraits AM_View_SnapshotDial::kTraits{.typeName = "SnapshotDial",
                                                     .designMenuOrder = 470,
                                                     .defaultWidth = 129,
                                                     .defaultHeight = 129,
                                                     .caption = AM_CaptionPlacement::kCentredBelow,
                                                     .ports = kDialPorts,
                                                     .colourSlots = kDialColourNames,
                                                     .graphicSlots = kDialGraphicNames,
                                                     .inTimerChain = true,
                                                     .takesWheelGestures = true};

AM_View_SnapshotDial::AM_View_SnapshotDial(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  // -1 is the empty mark because 0 passes the range check in parameterInfo and could be taken for
  // a parameter.
  std::fill(std::begin(mBase), std::end(mBase), -1);
  std::fill(std::begin(mAlias), std::end(mAlias), -1);
}

// --- parameters -------------------------------------------------------------------------------

const ParameterInfo* AM_View_SnapshotDial::parameterInfo(std::int32_t index) const {
  AM_View_Interface* provider = viewInterface();
  // Callers hand in computed or empty (-1) indices unchecked and rely on null coming back for
  // those, and also when there is no provider.
  if (!provider || index < 0 || index >= provider->getNumAllParameters()) return nullptr;
  return provider->getParameterInfo(index, false);
}

std::int32_t AM_View_SnapshotDial::getSnapshotParameter(std::int32_t entry,
                                                        std::int32_t snapshot) const {
  // 0 serves as "no parameter" in the result, so a base of 0 counts as empty here as well.
  if (entry < 0 || entry >= kMaxEntries || mBase[entry] <= 0) return 0;
  // Base 40 and alias 52 give 40 + 12 * 3 = 76 for snapshot 3; the product is formed in 64 bits so
  // that it cannot overflow before the range check. Without an alias (-1) snapshot 0 still yields
  // the base, while higher snapshots come out negative and return 0.
  const std::int64_t index =
      std::int64_t(mBase[entry]) + std::int64_t(mAlias[entry] - mBase[entry]) * snapshot;
  // An index the provider does not have is no parameter.
  if (index <= 0 || index > 0x7FFFFFFF || !parameterInfo(std::int32_t(index))) return 0;
  return std::int32_t(index);
}

void AM_View_SnapshotDial::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // A null parameter leaves the previous count in place. The maximum is stored unchecked, so the
  // users of mCount guard against zero or fractional counts themselves.
  if (port == 0 && parameter) mCount = parameter->maxValue;
  AM_ViewControl::connectParameterPort(port, parameter);
}

void* AM_View_SnapshotDial::getCurrentValuePtr(std::int32_t port) {
  return port == 1 ? &mMeter : &mPosition;
}

void AM_View_SnapshotDial::setParameterValue(std::int32_t port, void* value) {
  // Every port number other than 1 is treated as the position. A null value leaves the stored
  // number alone, but the base class is still called.
  if (value) (port == 1 ? mMeter : mPosition) = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
}

// --- snapshots --------------------------------------------------------------------------------

std::int32_t AM_View_SnapshotDial::snapshotAt(const AM_Point& point) const {
  const float cx = mBounds.x + mBounds.width * 0.5f, cy = mBounds.y + mBounds.height * 0.5f;
  const double dx = double(cx) - point.x, dy = double(cy) - point.y;
  const double half = mBounds.width * 0.5;
  // Only the width sets the radius, and there is no outer limit: everything farther out than 65%
  // of half the width counts as ring, the corners of the bounds included.
  if (half <= 0.0 || std::sqrt(dx * dx + dy * dy) / half <= 0.65) return -1;
  const double n = drawnCount();
  // The angle becomes a fraction of a turn, 0 at the top and growing clockwise. Adding half a cell
  // centres each snapshot on its direction: with 8 snapshots a point straight to the right gives
  // (0.25 + 0.0625) * 8 = 2.5, so snapshot 2.
  const std::int32_t s =
      truncToInt(((std::atan2(dx, -dy) + kSnapshotDialPi) * 0.5 / kSnapshotDialPi + 0.5 / n) * n);
  // Just left of the top the sum reaches n, which the remainder turns back into snapshot 0.
  return s % std::max(truncToInt(n), 1);
}

bool AM_View_SnapshotDial::selectSnapshot(std::int32_t m) {
  if (m == mCurrent) return false;
  mCurrent = m;
  for (std::int32_t i = 0; i < mEntryCount; ++i) {
    if (mBase[i] < 0) continue;
    // The message carries the distance from the base, not the final index: base 40, alias 52 and
    // snapshot 3 give 36. Returning to snapshot 0 gives 0, which leads back to the base itself.
    std::int32_t offset = (mAlias[i] - mBase[i]) * m;
    // An entry without an alias has a negative offset for every snapshot above 0 and is skipped,
    // so its controls keep their present parameter.
    if (offset < 0 || !parameterInfo(mBase[i] + offset)) continue;
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kParameterOffset, mBase[i], &offset);
  }
  invalidate();
  return true;
}

// Brings p into 0 to 336 by whole turns: -10 becomes 326 and 700 becomes 28, while exactly 336
// stays. A NaN or infinite p becomes 0, so it cannot reach mPosition or the snapshot number.
float AM_View_SnapshotDial::wrapTurn(float p) const {
  if (!std::isfinite(p)) return 0.0f;
  if (p < 0.0f) p += kTurn * std::ceil(-p / kTurn);
  if (p > kTurn) p -= kTurn * std::ceil((p - kTurn) / kTurn);
  return p;
}

void AM_View_SnapshotDial::turnTo(float p) {
  p = wrapTurn(p);
  mPosition = p / kTurn * mCount;
  // Rounds to the nearest snapshot and wraps: with 8 snapshots p = 330 gives 7.86, which rounds to
  // 8 and selects snapshot 0. The divisor is kept at 1 or more because a count below 1 would
  // otherwise mean a remainder by zero.
  if (mAutoSelect)
    selectSnapshot(truncToInt(p / kTurn * mCount + 0.5f) % std::max(truncToInt(mCount), 1));
  float position = mPosition;
  setValue(0, &position);
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_SnapshotDial::showDialMenu(const AM_Point& point, bool onRing, std::int32_t snapshot) {
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  if (onRing) {
    // One field serves both commands: copy reads from this snapshot and paste writes to it. Each
    // opening of the menu on the ring sets it anew, so a paste goes to the snapshot clicked last.
    mCopySnapshot = snapshot;
    v.menus().addMenuItem(0, snapshotDialCommand(kCopy), "Copy", 0, 0, 0);
    if (mScrapFilled) v.menus().addMenuItem(0, snapshotDialCommand(kPaste), "Paste", 0, 0, 0);
    // Interpolation needs two different ends, the current snapshot and the clicked one, so its
    // items are left out when they are the same.
    if (snapshot != mCurrent) {
      mTarget = snapshot;
      v.menus().addMenuItem(0, snapshotDialCommand(kInterpolateBack), "Interpolate <-", 0, 0, 0);
      v.menus().addMenuItem(0, snapshotDialCommand(kInterpolateForward), "Interpolate ->", 0, 0, 0);
    }
  } else {
    v.menus().addMenuItem(0, snapshotDialCommand(kAutoSelect), "AutoSelect", 0,
                          AM_ViewMenuItem::checkedIf(mAutoSelect != 0), 0);
    buildParameterMenu(0);
    addAssignMenu(0);
  }
  return v.menus().showMenu();
}

bool AM_View_SnapshotDial::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mActivity = 100;
  const std::int32_t snapshot = snapshotAt(point);
  const bool context = modifierHeld(modifiers, AM_Modifier::kContextClick);
  if (context && mViewMan) return showDialMenu(point, snapshot >= 0, snapshot);
  // A click on the ring changes only the current snapshot. It leaves mPosition as it is, sends no
  // value for port 0 and does not start mDrag.
  if (snapshot >= 0) {
    if (selectSnapshot(snapshot)) invalidate();
    return false;
  }
  mDrag.press(point);
  // The value goes out with the first change: a press alone changes nothing.
  return true;
}

void AM_View_SnapshotDial::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  mActivity = 100;
  const float d = mDrag.step(point);
  if (!(mCount > 0.0f)) {
    AM_STD::debugPrintf("numSnapSots == 0");
    mCount = 8.0f;
  }
  // The stored position is turned back into units of the turn before the step is added. With 8
  // snapshots one snapshot spans 336 / 8 = 42 units, so a step of 21 moves half a snapshot. The
  // check above keeps this division away from zero.
  turnTo(kTurn / mCount * mPosition + d);
}

void AM_View_SnapshotDial::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  mActivity = 100;
  // The release is handled as one more drag step, so travel since the last drag event still
  // counts.
  mouseDrag(point, modifiers);
}

bool AM_View_SnapshotDial::mouseWheel(float amount, std::uint32_t modifiers) {
  if (!(mCount > 0.0f)) mCount = 8.0f;
  // An amount of 1 moves one whole snapshot, or a single unit of the 336 when fine steps are asked
  // for.
  const float step = AM_ValueDrag::fineAsked(modifiers) ? amount : amount * kTurn / mCount;
  turnTo(kTurn / mCount * mPosition + step);
  return true;
}

void AM_View_SnapshotDial::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mPorts[0].parameter || !mViewMan) return;
  viewParts()->undos().pushParameterUndo(this, 0, "Change Parameter");
  const std::int32_t snapshot = snapshotAt(point);
  if (snapshot < 0) return;
  // Unlike a single click on the ring, this sends the snapshot number itself as the value of port
  // 0.
  float position = float(snapshot);
  setValue(0, &position);
}

void AM_View_SnapshotDial::timer() {
  mTicked = true;
  if (mActivity > 0) --mActivity;
  const ParameterInfo* meter = mPorts[1].parameter;
  AM_View_Interface* provider = viewInterface();
  if (!meter || !provider) return;
  const auto* live = static_cast<const float*>(provider->getParameterValuePointer(meter->ParamID));
  // The comparison is with the last value taken over, not the last one polled, so a slow drift
  // adds up until it passes 0.01 and is then shown.
  if (!live || std::fabs(*live - mMeter) <= 0.01f) return;
  float value = *live;
  setParameterValue(1, &value);
}

// --- copy, paste, interpolate -----------------------------------------------------------------

void AM_View_SnapshotDial::setParameterWithUndo(std::int32_t index, float value) {
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* record = parameterInfo(index);
  if (!provider || !record) return;
  // The undo record is pushed while the parameter still has its old value, so it must stay ahead
  // of the set call.
  viewParts()->undos().pushParameterUndo(*record);
  provider->view_setParameter(index, &value);
}

void AM_View_SnapshotDial::copySnapshot() {
  AM_STD::debugPrintf("copy Snapshotdial");
  AM_View_Interface* provider = viewInterface();
  for (std::int32_t i = 0; provider && i < kMaxEntries && mBase[i] >= 0; ++i) {
    const std::int32_t index = getSnapshotParameter(i, mCopySnapshot);
    const ParameterInfo* record = index ? parameterInfo(index) : nullptr;
    // Types from k_chunk upwards are left out here, in paste and in interpolation, which all
    // handle a value as one float.
    if (!record || record->valueType >= k_chunk) continue;
    mScrapBook[i] = provider->getParameterValue(index, false);
    AM_STD::debugPrintf("scrapBook[ %d ] = %f", i, double(mScrapBook[i]));
  }
  mScrapFilled = 1;
}

void AM_View_SnapshotDial::pasteSnapshot() {
  AM_STD::debugPrintf("paste Snapshotdial");
  // Slots are matched by entry number: the value copied from entry 2 goes to entry 2's parameter
  // in the target snapshot. Each parameter gets its own undo record.
  for (std::int32_t i = 0; i < kMaxEntries && mBase[i] >= 0; ++i) {
    const std::int32_t index = getSnapshotParameter(i, mCopySnapshot);
    const ParameterInfo* record = index ? parameterInfo(index) : nullptr;
    if (!record || record->valueType >= k_chunk) continue;
    AM_STD::debugPrintf("setting %d to %f", index, double(mScrapBook[i]));
    setParameterWithUndo(index, mScrapBook[i]);
  }
}

void AM_View_SnapshotDial::interpolate(std::int32_t a, std::int32_t b) {
  AM_View_Interface* provider = viewInterface();
  const std::int32_t n = std::max(roundToInt(mCount), 1);
  // The path always runs upwards and may pass the end of the ring. With 8 snapshots, a = 6 and b =
  // 1 make b 9, so steps 7 and 8 are filled, and 8 % 8 is snapshot 0.
  if (b < a) b += n;
  if (b - a <= 1) {
    AM_STD::debugPrintf("two adjacent steps, nothing to interpolate");
    return;
  }
  for (std::int32_t s = a + 1; s < b && provider; ++s) {
    // For that path the factors are 1/3 and 2/3, so end values of 0.3 and 0.9 give 0.5 and 0.7.
    // The ends themselves are not steps of the loop.
    const float f = float(s - a) / float(b - a);
    AM_STD::debugPrintf("interpolating for step %d with factor %f", s % n, double(f));
    for (std::int32_t i = 0; i < mEntryCount; ++i) {
      const std::int32_t start = getSnapshotParameter(i, a % n);
      const std::int32_t end = getSnapshotParameter(i, b % n);
      const std::int32_t target = getSnapshotParameter(i, s % n);
      const ParameterInfo* record = target ? parameterInfo(target) : nullptr;
      if (!start || !end || !record || record->valueType >= k_chunk) continue;
      const float from = provider->getParameterValue(start, false);
      const float to = provider->getParameterValue(end, false);
      setParameterWithUndo(target, from + (to - from) * f);
    }
  }
}

// --- menus ------------------------------------------------------------------------------------

bool AM_View_SnapshotDial::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  AM_View_Interface* provider = v.values();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t add = v.menus().addSubMenu(0, "Add SnapShotParam", 0, false);
  const std::int32_t parameters = provider ? provider->getNumAllParameters() : 0;
  for (std::int32_t m = 0; provider && add > 0 && m < provider->getNumModuleInfos(); ++m) {
    const AM_ModuleDescription* module = provider->getModuleInfo(m);
    if (!module) continue;
    std::int32_t submenu = -1;
    // Relies on the parameters of a module lying next to each other: the loop starts at the
    // module's first one and stops at the first that belongs to another module.
    for (std::int32_t i = std::max(provider->firstParameterOfModule(module->moduleId), 0);
         i < parameters; ++i) {
      const ParameterInfo* record = provider->getParameterInfo(i, false);
      if (!record || record->moduleID != module->moduleId) break;
      if (isInternal(*record)) continue;
      // The submenu is created at the first parameter that is not internal, so a module with
      // nothing to offer gets no empty submenu.
      if (submenu < 0) submenu = v.menus().addSubMenu(add, module->displayName, 0, false);
      if (submenu < 0) break;
      v.menus().addMenuItem(submenu, snapshotDialCommand(kAddEntry), record->longName, 0, 0,
                            AM_ViewMenuItem::dataOf(record));
    }
  }
  if (mEntryCount > 0) {
    const std::int32_t remove = v.menus().addSubMenu(0, "Remove SnapShotParam", 0, false);
    const std::int32_t alias = v.menus().addSubMenu(0, "Set AliasParam", 0, false);
    for (std::int32_t e = 0; e < mEntryCount; ++e) {
      const ParameterInfo* base = parameterInfo(mBase[e]);
      if (!base) continue;
      if (remove > 0)
        v.menus().addMenuItem(remove, snapshotDialCommand(kRemoveEntry), base->longName, 0, 0,
                              AM_ViewMenuItem::dataOf(base));
      const std::int32_t sub =
          alias > 0 ? v.menus().addSubMenu(alias, base->longName, 0, false) : -1;
      // Offers the base and up to 31 parameters after it, so for base 40 the choices are 40 to 71.
      // The entry number travels in the command as kSetAliasBase + e, while the chosen parameter
      // travels as the item's data.
      for (std::int32_t i = mBase[e]; sub > 0 && i < std::min(mBase[e] + 32, parameters); ++i)
        if (const ParameterInfo* record = parameterInfo(i))
          v.menus().addMenuItem(sub, snapshotDialCommand(kSetAliasBase + e), record->longName, 0,
                                AM_ViewMenuItem::checkedIf(mAlias[e] == i),
                                AM_ViewMenuItem::dataOf(record));
    }
  }
  return open ? v.menus().showMenu() : true;
}

bool AM_View_SnapshotDial::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                  std::int32_t chosen,
                                                  const AM_ViewMenuItem* item) {
  if (item && AM_MenuCommand::isKind(item->value, AM_MenuCommand::kOwn)) {
    const std::int32_t n = AM_MenuCommand::decode(item->value).argument;
    const auto* record = item->dataPointer<const ParameterInfo>();
    // Command numbers overlap between the two menus, so the owner tag has to be tested first: 1 is
    // both kAddEntry and kAutoSelect, and the alias command of entry 17 is 20, the same as
    // kInterpolateBack.
    if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && record) {
      if (n == kAddEntry && mEntryCount < kMaxEntries) {
        // The entry keeps the ParamID, which parameterInfo later uses as an index, so the two
        // numberings have to agree.
        mBase[mEntryCount] = record->ParamID;
        mAlias[mEntryCount++] = -1;
        return true;
      }
      if (n == kRemoveEntry) {
        for (std::int32_t e = 0; e < mEntryCount; ++e)
          if (mBase[e] == record->ParamID) {
            // The last entry moves into the gap, so the order of entries can change. The freed
            // slot must go back to -1 because copy and paste run until the first negative base.
            --mEntryCount;
            mBase[e] = mBase[mEntryCount];
            mAlias[e] = mAlias[mEntryCount];
            mBase[mEntryCount] = mAlias[mEntryCount] = -1;
            break;
          }
        return true;
      }
      if (n >= kSetAliasBase) {
        if (n - kSetAliasBase < mEntryCount) mAlias[n - kSetAliasBase] = record->ParamID;
        return true;
      }
    }
    if (ownerTag == 0) {
      switch (n) {
        case kAutoSelect:
          mAutoSelect = mAutoSelect ? 0 : 1;
          return true;
        case kCopy:
          copySnapshot();
          return true;
        case kPaste:
          pasteSnapshot();
          return true;
        case kInterpolateBack:
          AM_STD::debugPrintf("interpolate Snapshotdial counter clockwise %d - %d", mCurrent,
                              mTarget);
          // With 8 snapshots, current 2 and target 5, this order of arguments fills 3 and 4; the
          // reverse order in the next case fills 6, 7, 0 and 1.
          interpolate(mCurrent, mTarget);
          return true;
        case kInterpolateForward:
          AM_STD::debugPrintf("interpolate Snapshotdial clockwise %d - %d", mTarget, mCurrent);
          interpolate(mTarget, mCurrent);
          return true;
        default:
          break;
      }
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- description lines ------------------------------------------------------------------------

std::int32_t AM_View_SnapshotDial::resolve(const char* text) const {
  AM_View_Interface* provider = viewInterface();
  const char* colon = text ? std::strchr(text, ':') : nullptr;
  if (!provider || !colon) return -1;
  // "Filt:Cut" splits at its first colon into "Filt" and "Cut", each part cut to kNamePart
  // characters. Null text, a missing colon or an unknown parameter gives -1, the mark of an empty
  // entry.
  const std::string module(text, std::min<std::size_t>(std::size_t(colon - text), kNamePart));
  const std::string parameter(colon + 1, strnlen(colon + 1, kNamePart));
  const ParameterInfo* record = provider->findParameter(module.c_str(), parameter.c_str());
  return record ? record->ParamID : -1;
}

void AM_View_SnapshotDial::setProperty(const char* name, std::int32_t id, const char* value) {
  const bool base = name && std::strcmp(name, "s_parameter") == 0;
  const bool alias = name && std::strcmp(name, "s_offset") == 0;
  // The id comes from a description line and indexes fixed arrays, so it is checked before either
  // is written. A refused line is still passed on to the base class.
  if ((base || alias) && (id < 0 || id >= kMaxEntries)) {
    AM_STD::debugPrintf("%s: snapshot entry %d refused (entries are 0 to 63)", getName(), id);
  } else if (base) {
    mBase[id] = resolve(value);
    // Ids may arrive in any order or with gaps; the count follows the highest base seen. An alias
    // line does not raise it, so an alias that comes first waits unused until its base arrives.
    mEntryCount = std::max(mEntryCount, id + 1);
  } else if (alias) {
    mAlias[id] = resolve(value);
  }
  AM_ViewControl::setProperty(name, id, value);
}

void AM_View_SnapshotDial::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  AM_View_Interface* provider = viewInterface();
  if (!out || !provider) return;
  // Builds the "module:parameter" text that resolve reads back. It returns false when the
  // parameter or its module is not found, and the caller then writes no line for it.
  auto pair = [&](std::int32_t index, std::string& text) {
    const ParameterInfo* record = parameterInfo(index);
    const AM_ModuleDescription* module =
        record ? provider->getModuleInfo(record->moduleID) : nullptr;
    if (!module) return false;
    text = firstName(module->idText, sizeof module->idText) + ":" +
           firstName(record->shortName, sizeof record->shortName);
    return true;
  };
  std::string text;
  for (std::int32_t i = 0; i < mEntryCount; ++i) {
    if (pair(mBase[i], text))
      appendPropertyLine(*out, getName(), "s_parameter", i, "%s", text.c_str());
    // An alias of -1 means none was set, so such an entry is written with its base line alone.
    if (mAlias[i] > 0 && pair(mAlias[i], text))
      appendPropertyLine(*out, getName(), "s_offset", i, "%s", text.c_str());
  }
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_SnapshotDial::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  // Later layers cover earlier ones, so the order of these paint calls is part of the look: the
  // backdrop comes first and the position circle last.
  if (AM_Graphic* background = getGraphic(kBackgroundGraphic)) background->paint(context, b, 1.0f);
  paintBackdrop(context, b, getColour(0), getColour(1), 1.0f);
  // A count below 2 draws one snapshot and divides by nothing.
  const float n = drawnCount();
  const std::int32_t count = truncToInt(n);
  if (AM_Graphic* select = getGraphic(kSelectCirc))
    for (std::int32_t i = 0; i < count; ++i) select->paint(context, b, float(i) / n);
  if (AM_Graphic* highlight = getGraphic(kHighlite))
    for (std::int32_t i = 0; i < count; ++i)
      if (i != mCurrent) highlight->paint(context, b, float(i) / n);
  if (AM_Graphic* meter = getGraphic(kDialMeter)) meter->paint(context, b, mMeter / n);
  if (AM_Graphic* down = getGraphic(kDownlite))
    down->paint(context, b, n > 1.0f ? float(mCurrent) / (n - 1.0f) : 0.0f);
  if (AM_Graphic* circle = getGraphic(kDialCirc)) circle->paint(context, b, mPosition / n);
}

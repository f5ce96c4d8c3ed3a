/*
 * Runs the receiving jack of a patch cable: its integer parameter selects a source jack by name,
 * and the cable to that source is drawn as an overlay above the other controls. A new value sets
 * the source pointer, path, colours and overlay entry in turn, while plugging by name and messages
 * from other jacks change the value itself. The jack with the two text ports acts as boss, keeping
 * the table of jacks and the colour map, and the others find it by broadcast. With the natural
 * look a paint job renders the cable into an image, drawing blends that image once it is ready,
 * and the boss's timer asks for the repaint. Pointers to other jacks are not owned, so they are
 * dropped when a control is removed.
 */
#include "AM_View_WireIn.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_KeyValueMap.h"
#include "AM_PathGeometry.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_WireOut.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kWireSelectorTypes[] = {k_int};
const std::uint32_t kWireTextTypes[] = {k_chunkText};
const ParameterPortDescription kWireInPorts[3] = {{0, "Wire Param", 1, kWireSelectorTypes},
                                                  {1, "WireSeqText", 1, kWireTextTypes},
                                                  {2, "WireColourText", 1, kWireTextTypes}};
const char kWireInColourNames[4][32] = {"Ring", "Inner", "Outer", "Wire"};
const char kWireInGraphicNames[1][32] = {"WirePlug"};

// The defaults of "WireC1" .. "WireC6", for a description that lacks them.
constexpr std::uint32_t kDefaultWireColours[AM_View_WireIn::kColourCount] = {
    0xFF8800FF, 0x8080FFFF, 0xFF0000FF, 0xFFFF00FF, 0x60FF60FF, 0xAFAFAFFF};

// getPreferenceDescriptions hands out the addresses of these two entries, so they need static
// storage.
const AM_ViewPreferenceDescription kWirePreferences[2] = {
    {"Wire In", "WireWeight", "slim", 0, 1, AM_ViewPreferenceDescription::kScopeSection,
     WireLook::kWeightNames, WireLook::kWeightCount},
    {"Wire In", "WireTransparency", "see thru", 0, 1, AM_ViewPreferenceDescription::kScopeSection,
     WireLook::kTransparencyNames, WireLook::kTransparencyCount}};

// Distances to the touching test of the overlay cascade.
constexpr float kWireTouchDistance = 20.0f;
// The caller's list must have this many slots, because clearing writes all of them. wireEvent
// fills at most 127, so the last slot stays null and ends the list.
constexpr std::int32_t kWireSwapCapacity = 128;

// The remainder in C++ takes the sign of n, so negative results are moved up by one round: with
// six colours 7 gives 1, and -1 gives 5 instead of an index before the array.
std::int32_t wireColourMod(long n) {
  const long m = n % AM_View_WireIn::kColourCount;
  return std::int32_t(m < 0 ? m + AM_View_WireIn::kColourCount : m);
}

// The provisional colour of a new jack: a process-wide number seeded once.
std::int32_t provisionalWireColour() {
  // Shared by all jacks and seeded from the clock on the first call only; the mask keeps 28 bits.
  static std::uint32_t number =
      std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFFu);
  number = (number >> 4) + 1;
  return std::int32_t(number % AM_View_WireIn::kColourCount);
}

// A path of fewer than four points has no inner segment, so it is never near.
bool nearWirePath(AM_Point p, const AM_Point* path, std::int32_t count) {
  // Only the segments from point 1 to point count - 2: the ends of a cable sit in its jacks.
  for (std::int32_t k = 1; k <= count - 3; ++k) {
    // Squared lengths are compared, which saves the root: an offset of (12, 16) gives 144 + 256 =
    // 400 and still counts as touching.
    const AM_Point v = vectorToSegment(p, path[k], path[k + 1]);
    if (v.x * v.x + v.y * v.y <= kWireTouchDistance * kWireTouchDistance) return true;
  }
  return false;
}

// Entries are packed from the front, so the count is also the index of the next free slot.
std::int32_t wireSwapCount(void** list) {
  std::int32_t n = 0;
  while (n < kWireSwapCapacity && list[n]) ++n;
  return n;
}

bool wireSwapHas(void** list, const void* control) {
  for (std::int32_t i = 0; i < kWireSwapCapacity && list[i]; ++i)
    if (list[i] == control) return true;
  return false;
}

void wireSwapClear(void** list) {
  for (std::int32_t i = 0; i < kWireSwapCapacity; ++i) list[i] = nullptr;
}

}  // namespace

// While this is set, plugging by name leaves the undo step open instead of committing it.
bool AM_View_WireIn::sGestureRunning = false;
// Lets a jack without a source keep and draw a path, which is otherwise emptied.
bool AM_View_WireIn::sNewCableFromInput = false;
// Shared by all jacks, so jacks that take their colours one after another get successive ones.
std::int32_t AM_View_WireIn::sColourCounter = 0;

const AM_ControlTraits AM_View_WireIn::kTraits{.typeName = "Wire In",
                                               .designMenuOrder = 160,
                                               .defaultWidth = 24,
                                               .defaultHeight = 24,
                                               .caption = AM_CaptionPlacement::kCentredBelow,
                                               .ports = kWireInPorts,
                                               .colourSlots = kWireInColourNames,
                                               .graphicSlots = kWireInGraphicNames};

AM_View_WireIn::AM_View_WireIn(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_WireJack(viewMan, bounds, {kRing, kInner, kWire}), mPaintBounds(bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mColourIndex = provisionalWireColour();
  // The values live in WireLook's storage and not in this jack, so a property set on one jack
  // changes the look of all cables.
  for (std::int32_t i = 0; i < WireLook::kPropertyCount; ++i)
    mProperties[i] =
        AM_View_Property::makeFloat(WireLook::kPropertyNames[i], WireLook::propertyStorage(i), 0.0f,
                                    1.0f, WireLook::kPropertyDefaults[i], 0.01f);
}

AM_View_WireIn::~AM_View_WireIn() {
  // The two text ports belong together; a jack with only one of them connected is reported here.
  if (!mColourBuffer.empty() && mSequenceBuffer.empty())
    AM_STD::debugPrintf("ALERT! Wire missmatch! 1 - %s", getName());
  if (mColourBuffer.empty() && !mSequenceBuffer.empty())
    AM_STD::debugPrintf("ALERT! Wire missmatch! 2 - %s", getName());
  // The overlay list and sLastMenuJack hold plain pointers to this jack, so both must let go
  // before it is destroyed.
  if (mViewMan) viewParts()->drawing().removeOverlay(this);
  if (sLastMenuJack == this) sLastMenuJack = nullptr;
  if (mBeingDragged || (sCloning && mSource)) {
    // Gone in the middle of its own gesture (the editor closed): the next one starts clean.
    sGestureRunning = sCloning = sNewCableFromInput = false;
  }
  // No job may run on this jack's image once it is gone: queued ones go, a running one ends.
  purgeWirePaintJobs(this);
  killWirePaintWorker();
}

// --- ports -------------------------------------------------------------------------------------

void AM_View_WireIn::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // A text port's buffer holds the parameter's whole text; the cap keeps a bogus maximum from
  // asking for gigabytes.
  auto textSize = [](const ParameterInfo* p) {
    // The lower limit of 1 matters too: a connected port never has an empty buffer, so an empty
    // one can stand for "not connected", as the destructor and timer() read it.
    return std::size_t(truncToRange(p->maxValue, 1, 1 << 20));
  };
  if (port == kWireParam) {
    buildSourceNames(parameter);
  } else if (port == kSequenceText) {
    // Emptied first, so that a disconnect (null parameter) leaves no buffer behind.
    mSequenceBuffer.clear();
    if (parameter) {
      mSequenceBuffer.assign(textSize(parameter), '\0');
      // timer() does the boss's periodic work, so the jack joins the chain when it gets the
      // sequence text.
      setInTimerChain(true);
    }
  } else if (port == kColourText) {
    AM_STD::debugPrintf("wireColourMap initialized");
    // A new map is made even for a null parameter, so entries of an earlier connection are gone
    // and a non-null map does not prove that the port is connected.
    mColourMap = std::make_unique<AM_KeyValueMap>(kColourMapEntries);
    mColourBuffer.clear();
    if (parameter) mColourBuffer.assign(textSize(parameter), '\0');
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// Fills the list that turns values into source names: entry i belongs to the value mMinimum + i.
// Everything is reset first, so a null or non-integer parameter leaves mHasSourceNames false and
// resolveSource then looks for no source.
void AM_View_WireIn::buildSourceNames(const ParameterInfo* parameter) {
  mSourceNames.clear();
  mHasSourceNames = false;
  mSourceMenu = nullptr;
  if (!parameter || valueKind(parameter->valueType) != k_int) return;
  mMinimum = truncToInt(parameter->minValue);
  mMaximum = truncToInt(parameter->maxValue);
  mDefault = truncToInt(parameter->defaultValue);
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  // The shared modulation menu is used only for modulation sources whose maximum is above 10;
  // otherwise mSourceMenu stays null.
  if (isModSource(*parameter) && mMaximum > 10)
    mSourceMenu = viewParts()->session().findInstanceEntry("ModulationMenu");
  for (const std::array<char, 32>& name : provider->buildValueNameList(parameter)) {
    // The first empty name ends the list. A name may fill all 32 characters without a terminator,
    // hence the bounded length below.
    if (name[0] == '\0') break;
    mSourceNames.emplace_back(name.data(), strnlen(name.data(), name.size()));
  }
  mHasSourceNames = true;
}

void AM_View_WireIn::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  // The base class has seen the null by now; the code below reads through the pointer.
  if (!value) return;
  if (port == kWireParam)
    resolveSource(*static_cast<const float*>(value));
  else if (port == kSequenceText)
    sequenceTextArrived(static_cast<const char*>(value));
  else if (port == kColourText)
    colourTextArrived(static_cast<const char*>(value));
}

void AM_View_WireIn::setSourceValue(std::int32_t value) {
  // The undo entry is pushed before setValue, while the parameter still has its old value.
  if (getParamInfo(kWireParam) && mViewMan)
    viewParts()->undos().pushParameterUndo(this, kWireParam, "Change Parameter");
  float v = float(value);
  setValue(kWireParam, &v);
}

// --- source resolution -------------------------------------------------------------------------

AM_View_WireOut* AM_View_WireIn::findSourceJack(std::int32_t value) const {
  // Subtracted in 64 bits, so an extreme value cannot overflow. With a minimum of 0, value 3 picks
  // the fourth name, and the jack searched for is "Wire@" plus that name.
  const std::int64_t at = std::int64_t(value) - mMinimum;
  if (!mViewMan || at < 0 || at >= std::int64_t(mSourceNames.size())) return nullptr;
  const std::string name = "Wire@" + mSourceNames[std::size_t(at)];
  // A control of that name that is not a WireOut gives null, the same as no control at all.
  return dynamic_cast<AM_View_WireOut*>(findInEditor(name.c_str()));
}

// Brings the jack in line with a new parameter value. Value 0 means unplugged; any other value
// without a matching jack is left pending for handleSetupComplete to look up again.
void AM_View_WireIn::resolveSource(float value) {
  // The value arrives as a float, so half is added before truncation: 2.9999 becomes 3 and not 2.
  mValue = truncToInt(double(value) + 0.5);
  if (mHasSourceNames) {
    mSource = findSourceJack(mValue);
    mPending = !mSource && mValue != 0;
  }
  // mPath still holds the old route here, so this marks the area the cable leaves; the call at the
  // end marks the new one.
  invalidatePath();
  if (WireLook::isNatural() && mSequenced) queuePaintJob();
  updatePath(true);
  if (mValue != 0 && mSource) {
    setWireColour(namedWireColour(mColourIndex));
    raise(true);
    // A stacked cable starts at another input jack, so it leaves the source jack's colour alone.
    if (!mStackedOn) mSource->setWireColour(getColour(kWire));
  } else {
    raise(false);
    mStackedOn = nullptr;
  }
  invalidatePath();
}

// --- properties and colours --------------------------------------------------------------------

void AM_View_WireIn::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::setProperty(name, id, value);
  if (!name) return;
  if (std::strcmp(name, "WireUp!") == 0) {
    if (!mHasSourceNames) return;
    const std::size_t length = value ? std::strlen(value) : 0;
    // Skips the five characters of "Wire@": "Wire@LFO" leaves "LFO", and if that is entry 4 the
    // value becomes mMinimum + 4. Shorter, null or unknown names change no value.
    const char* rest = length > 5 ? value + 5 : "";
    for (std::size_t i = 0; *rest && i < mSourceNames.size(); ++i)
      if (mSourceNames[i] == rest) {
        setSourceValue(mMinimum + std::int32_t(i));
        break;
      }
    // The boss writes its texts after the value has changed, so they can take in the new
    // connection.
    if (mBoss) mBoss->writeWireTexts(this);
    // A running gesture keeps the step open, so its further changes can join the same undo step.
    if (!sGestureRunning && mViewMan) viewParts()->undos().commitUndo();
    return;
  }
  if (std::strcmp(name, "WireColor") != 0) return;
  // A null or empty value means the colour is to be removed; that is the boss's task, as it keeps
  // the colour map.
  if (!value || !*value) {
    if (mBoss)
      mBoss->notifyBossAboutWireColourRemoval(this);
    else
      AM_STD::debugPrintf("ALERT! %s inValue is NULL for %s", getName(), name);
    return;
  }
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  // strtol leaves end at the start when it finds no digits, which tells "abc" from a real "0".
  // Text after a number is ignored.
  if (end == value) {
    AM_STD::debugPrintf("%s: WireColor '%s' is not a number", getName(), value);
    return;
  }
  applyColourIndex(wireColourMod(n));
  // drawCachedImage checks an image's scale and place but not its colour, so a colour change must
  // queue a new job itself or the old colour would stay on screen.
  if (WireLook::isNatural() && mSequenced) queuePaintJob();
  invalidatePath();
  // The search may make this jack the boss, so mBoss is tested again afterwards.
  if (!mBoss) findOrAdoptBoss();
  if (mBoss && mSequenced) mBoss->recordStackedColours(this);
}

void AM_View_WireIn::applyColourIndex(std::int32_t index) {
  mColourIndex = index;
  setWireColour(namedWireColour(index));
}

AM_Colour* AM_View_WireIn::namedWireColour(std::int32_t index) const {
  if (!mViewMan) return nullptr;
  char name[16];
  // Names count from 1: index 0 gives "WireC1", and -1 wraps to "WireC6".
  std::snprintf(name, sizeof name, "WireC%d", wireColourMod(index) + 1);
  AM_Colour* colour = viewParts()->graphics().findColour(name);
  // The returned colour counts only if it bears the requested name; otherwise the result is null.
  return colour && std::strcmp(colour->getName(), name) == 0 ? colour : nullptr;
}

WireRGBA AM_View_WireIn::cableColour() const {
  // The default is packed as RGBA with red in the top byte: 0xFF8800FF gives red 1, green 136 /
  // 255 or about 0.53, blue 0 and alpha 1.
  const std::uint32_t rgba = kDefaultWireColours[wireColourMod(mColourIndex)];
  const WireRGBA fallback{float(rgba >> 24) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
                          float((rgba >> 8) & 0xFF) / 255.0f, float(rgba & 0xFF) / 255.0f};
  return wireRGBA(getColour(kWire), fallback);
}

void AM_View_WireIn::pickNextColour() {
  ++sColourCounter;
  std::int32_t index = wireColourMod(sColourCounter);
  // A jack that is not sequenced yet takes the colour stored under its key, if its own map has
  // one, in place of the counter's.
  if (!mSequenced && mColourMap && mColourMap->contains(mKey))
    index = wireColourMod(std::strtol(mColourMap->get(mKey).c_str(), nullptr, 10));
  // With a source the colour goes through setProperty, which lets the boss record it; a loose jack
  // only changes its own look.
  if (mSource) {
    mSource->setWireColour(namedWireColour(index));
    setProperty("WireColor", 0, std::to_string(index).c_str());
  } else {
    applyColourIndex(index);
  }
}

// --- messages ----------------------------------------------------------------------------------

void AM_View_WireIn::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  AM_ViewControl::receive(sender, code, argument, data);
  switch (code) {
    case AM_ViewMessage::kControlRemoved:
      forget(sender);
      return;
    case AM_ViewMessage::kViewInitialized:
      // The other jacks handle this message after the boss: their colours go in one text.
      if (getParamInfo(kSequenceText)) mColourTextHeld = true;
      handleSetupComplete();
      if (mBoss) mBoss->endSetupColourHold();
      return;
    case kCountWires:
      // The sender passes the address of a counter, and each matching jack adds one: all jacks for
      // kCountAll, otherwise those plugged into the sending source.
      if (data && (argument == kCountAll || (mSource && sender == mSource)))
        ++*static_cast<std::int32_t*>(data);
      return;
    case kFindBoss:
      // The sender passes a null pointer variable to be filled. Either text port makes a jack the
      // boss; the first to answer stays, and a second one only logs.
      if (data && (getParamInfo(kSequenceText) || getParamInfo(kColourText))) {
        auto** field = static_cast<AM_View_WireIn**>(data);
        if (*field)
          AM_STD::debugPrintf("ALERT: Multiple Wirebosses!");
        else
          *field = this;
      }
      return;
    case kRegister:
      if (auto* boss = dynamic_cast<AM_View_WireIn*>(sender); boss && data)
        registerWith(boss, *static_cast<std::vector<TableEntry>*>(data));
      return;
    case kMoveAll:
      // Sent by a source jack to its own cables: data names the source they move to, and null
      // unplugs them.
      if (!mSource || sender != mSource) return;
      if (data) {
        setProperty("WireUp!", 0, static_cast<const char*>(data));
        // Plugging in by name may have changed or cleared mSource, so it is tested again.
        if (mSource) mSource->setWireColour(namedWireColour(mColourIndex));
      } else {
        setSourceValue(0);
        setProperty("WireColor", 0, nullptr);
      }
      return;
    case kPlugMoved: {
      auto* from = dynamic_cast<AM_View_WireIn*>(sender);
      auto* to = static_cast<AM_View_WireIn*>(data);
      // This jack was stacked on the jack whose plug moved, so it follows: it stacks on the target
      // and takes over its source, or is unplugged when there is no target or the target has no
      // source.
      if (from && mStackedOn == from && to != this) {
        if (to) {
          AM_STD::debugPrintf("from %s", from->getName());
          AM_STD::debugPrintf("to %s", to->getName());
          mStackedOn = to;
          if (to->mValue != mValue)
            AM_STD::debugPrintf("Proxy error!?! %s %d <-> %s %d", getName(), mValue, to->getName(),
                                to->mValue);
          mSource = to->mSource;
          if (mSource) setProperty("WireUp!", 0, mSource->getName());
        }
        if (!to || !to->mSource) {
          mStackedOn = nullptr;
          mSource = nullptr;
          setSourceValue(0);
          setProperty("WireColor", 0, nullptr);
        }
      }
      if (from && to == this && from != this) {
        // This jack is the target of the move and takes over what the moved jack was stacked on.
        // If that was this very jack the base is null, since a jack stacked on itself would start
        // its cable at its own centre.
        AM_View_WireIn* base = from->mStackedOn == this ? nullptr : from->mStackedOn;
        if (base && base->mValue != mValue)
          AM_STD::debugPrintf("Proxy error? %s %d <-> %s %d", base->getName(), base->mValue,
                              getName(), mValue);
        mStackedOn = base;
        updatePath(true);
        invalidatePath();
      }
      return;
    }
    case kPreferencesChanged: {
      bool transparencyFound = false;
      readWirePreferences(transparencyFound);
      // Transparency is part of the rendered image, so a stored setting calls for a new one.
      if (transparencyFound && WireLook::isNatural() && mSequenced) queuePaintJob();
      invalidatePath();
      return;
    }
    case kStopPainter:
      killWirePaintWorker();
      return;
    default:
      return;
  }
}

void AM_View_WireIn::forget(const AM_Object* gone) {
  if (!gone || gone == this) return;
  if (gone == mSource) {
    mSource = nullptr;
    // The value is kept although the jack is gone, so a later setup can find a source of the same
    // name again.
    mPending = mValue != 0;
    raise(false);
  }
  if (gone == mStackedOn) mStackedOn = nullptr;
  if (gone == mBoss) mBoss = nullptr;
  // Entries are emptied, not erased, so every walk over the table must expect a null jack.
  for (TableEntry& entry : mTable)
    if (entry.jack == gone) entry.jack = nullptr;
}

void AM_View_WireIn::readWirePreferences(bool& transparencyFound) {
  transparencyFound = false;
  if (!mViewMan) return;
  const std::int32_t weight =
      WireLook::weightIndex(viewParts()->preferences().getPreference("Wire In", "WireWeight", 0));
  // A negative index means the stored text is no known choice; the current setting then stays.
  if (weight >= 0) WireLook::setWeight(weight);
  const std::int32_t transparency = WireLook::transparencyIndex(
      viewParts()->preferences().getPreference("Wire In", "WireTransparency", 0));
  if (transparency >= 0) {
    WireLook::setTransparency(transparency);
    transparencyFound = true;
  }
}

// Finishes a jack once the view is built: the boss builds its table, then the colour is settled,
// then a pending source is looked up again. Both ways out re-sequence the cables.
void AM_View_WireIn::handleSetupComplete() {
  if (getParamInfo(kSequenceText)) buildWireTable();
  // The boss may have handled its own setup before this jack did: its map then already names
  // this jack's colour, which a fresh colour of the counter would hide.
  const AM_KeyValueMap* map =
      mColourMap ? mColourMap.get() : (mBoss ? mBoss->mColourMap.get() : nullptr);
  mColourProvisional = false;
  if (map && mKey[0] && map->contains(mKey)) {
    setProperty("WireColor", 0, map->get(mKey).c_str());
  } else {
    // The counter moves only for jacks without a stored colour, so stored ones use up no turn.
    ++sColourCounter;
    // Once the boss has sequenced this jack, its colour map records the new colour.
    if (mBoss && mSequenced)
      setProperty("WireColor", 0, std::to_string(wireColourMod(sColourCounter)).c_str());
    else
      applyColourIndex(wireColourMod(sColourCounter));
  }
  bool transparencyFound = false;
  readWirePreferences(transparencyFound);
  if (WireLook::isNatural() && mSequenced) {
    queuePaintJob();
    invalidatePath();
  }
  if (mPending) {
    AM_View_WireOut* source = findSourceJack(mValue);
    if (!source) {
      const std::int64_t at = std::int64_t(mValue) - mMinimum;
      const std::string looked = "Wire@" + (at >= 0 && at < std::int64_t(mSourceNames.size())
                                                ? mSourceNames[std::size_t(at)]
                                                : std::string());
      AM_STD::debugPrintf("oopsie, still no Wiresource: %s - %s", getName(), looked.c_str());
      // A missing source does not hold up the sequencing of the other cables.
      reSequenceWires();
      return;
    }
    mSource = source;
    mPending = false;
    updatePath(true);
    invalidatePath();
    if (mValue != 0) setWireColour(namedWireColour(mColourIndex));
    raise(mValue != 0);
  }
  reSequenceWires();
}

// Called when a colour is set and no boss is known. It asks all jacks first; if none answers, this
// jack connects the two text parameters to itself, loads their present texts and runs the setup as
// boss.
void AM_View_WireIn::findOrAdoptBoss() {
  AM_STD::debugPrintf("no wire boss found!!!");
  AM_View_WireIn* field = nullptr;
  send(0, kFindBoss, 0, &field);
  if (field) {
    AM_STD::debugPrintf("ALERT! Wireboss was not propagated!");
    return;
  }
  AM_STD::debugPrintf("nope, none here");
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* sequence = nullptr;
  const ParameterInfo* colours = nullptr;
  const std::int32_t count = provider ? provider->getNumAllParameters() : 0;
  // The search stops as soon as both parameters are found.
  for (std::int32_t i = 0; i < count && !(sequence && colours); ++i) {
    const ParameterInfo* p = provider->getParameterInfo(i, false);
    if (!p) continue;
    if (!sequence && std::strcmp(p->longName, "WireSequence") == 0) sequence = p;
    if (!colours && std::strcmp(p->longName, "WireColorMap") == 0) colours = p;
  }
  // Nothing is connected unless both exist, so the jack never takes on half of the boss's role.
  if (!sequence || !colours) {
    AM_STD::debugPrintf("can't find wire parameters...");
    return;
  }
  connectParameterPort(kSequenceText, sequence);
  connectParameterPort(kColourText, colours);
  // The texts the engine holds (a preset's patch) are this editor's from now on.
  for (std::int32_t port : {kColourText, kSequenceText})
    if (void* text = provider->getParameterValuePointer(getParamInfo(port)->ParamID))
      setParameterValue(port, text);
  // The setup below re-sequences at once, so the timer need not do it again for the texts just
  // loaded.
  mTextsChanged = false;
  handleSetupComplete();
  field = nullptr;
  send(0, kFindBoss, 0, &field);
  if (mBoss)
    AM_STD::debugPrintf("You, %s Wireboss is %s", getName(), mBoss->getName());
  else
    AM_STD::debugPrintf("still no boss :-(");
}

// --- the overlay list ----------------------------------------------------------------------------

void AM_View_WireIn::raise(bool on) {
  if (!mViewMan) return;
  // Switching off is passed on only for a jack that is in the overlay list.
  if (on)
    viewParts()->drawing().setOverlay(this, true, 0);
  else if (viewParts()->drawing().getOverlayIndex(this) >= 0)
    viewParts()->drawing().setOverlay(this, false, 0);
}

// Looks for the first listed cable that passes within the touching distance of either end of this
// one, notes it in lastSwapped and raises it. One call raises at most one cable; when none
// touches, or a cascade comes back to a noted jack, the list is cleared for a new round.
void AM_View_WireIn::wireEvent(AM_ViewControl** overlays, void** lastSwapped, bool on,
                               std::int32_t cascade) {
  if (!overlays || !lastSwapped) return;
  if (!on) {
    wireSwapClear(lastSwapped);
    return;
  }
  if (cascade && wireSwapHas(lastSwapped, this)) {
    wireSwapClear(lastSwapped);
    return;
  }
  if (mPathCount <= 0 || !mViewMan) return;
  const AM_Point ends[2] = {mPath[0], mPath[std::size_t(mPathCount - 1)]};
  for (std::int32_t i = 0; i < kWireSwapCapacity; ++i) {
    // The overlay list ends at the first null.
    AM_ViewControl* entry = overlays[i];
    if (!entry) return;
    auto* other = entry == this ? nullptr : dynamic_cast<AM_View_WireIn*>(entry);
    if (!other || !other->mSource) continue;
    if (other->mPathCount <= 0) {
      AM_STD::debugPrintf("path is NULL. can't be right");
      return;
    }
    if (!nearWirePath(ends[0], other->mPath.data(), other->mPathCount) &&
        !nearWirePath(ends[1], other->mPath.data(), other->mPathCount))
      continue;
    // A jack is noted only once, though it may be raised again.
    if (!wireSwapHas(lastSwapped, other)) {
      const std::int32_t listed = wireSwapCount(lastSwapped);
      if (listed >= kWireSwapCapacity - 1) {
        wireSwapClear(lastSwapped);
        AM_STD::debugPrintf("last-swapped-list is full. will clear it and return");
        return;
      }
      lastSwapped[listed] = other;
    }
    viewParts()->drawing().setOverlay(other, true, 1);
    return;
  }
  wireSwapClear(lastSwapped);
}

// --- path and drawing --------------------------------------------------------------------------

void AM_View_WireIn::updatePath(bool recompute) {
  if (!mSource || mPlugDragged) {
    if (recompute) {
      // An unplugged cable that nobody drags has no path to draw.
      mPathCount =
          mPlugDragged || sNewCableFromInput ? buildWirePath(mStart, mEnd, mPath.data()) : 0;
      updatePaintBounds();
    }
    if (mViewMan && mPathCount > 0)
      viewParts()->drawing().invalidateRect(grownBy8(pathBounds(mPath.data(), mPathCount)));
    return;
  }
  if (!recompute) return;
  // A stacked cable starts at the jack it is stacked on, not at the source, so several inputs form
  // a chain.
  const AM_Point start = centreOf(mStackedOn ? mStackedOn->bounds() : mSource->bounds());
  mPathCount = buildWirePath(start, centreOf(mBounds), mPath.data());
  updatePaintBounds();
}

void AM_View_WireIn::invalidatePath() {
  if (mSource && mViewMan && mPathCount > 0)
    viewParts()->drawing().invalidateRect(grownBy8(pathBounds(mPath.data(), mPathCount)));
}

void AM_View_WireIn::updatePaintBounds() {
  // The margin of 8 leaves room for the cable's thickness around its centre line. A jack without a
  // path falls back to its own bounds.
  mPaintBounds = mPathCount > 0 ? grownBy8(pathBounds(mPath.data(), mPathCount)) : mBounds;
}

void AM_View_WireIn::boundsChanged() {
  updatePath(true);
  if (mPathCount <= 0) mPaintBounds = mBounds;
}

void AM_View_WireIn::drawAsOverlay(AM_Context* context, const AM_Rect& dirty) {
  if (!context || mPathCount <= 0) return;
  std::int32_t first = 0, last = 0;
  // Leaves early when no part of the path touches the area to repaint.
  if (!findDirtyRange(dirty, mPath.data(), mPathCount, first, last)) return;
  if (mSource) {
    if (!isVisible(true) || !mSource->isVisible(true)) return;
    // While its plug is dragged the route keeps changing, so the cable is drawn directly and not
    // from an image.
    if (WireLook::isNatural() && mSequenced && !mBeingDragged) {
      drawCachedImage(*context, dirty);
      return;
    }
  } else if (!sNewCableFromInput || !isVisible(true)) {
    return;
  }
  drawWire(*context, dirty, mPath.data(), mPathCount, cableColour());
}

void AM_View_WireIn::timer() {
  // A registered jack that never had the setup message holds the colours no longer than this.
  if (mColourTextHeld) {
    mColourTextHeld = false;
    sendColourText();
  }
  if (mTextsChanged && !mSequenceBuffer.empty()) {
    // Cleared before the call, so a change that arrives during it is handled on the next tick.
    mTextsChanged = false;
    reSequenceWires();
  }
  if (WireLook::isNatural()) refreshRenderedCables();
}

// --- the rendered cable ------------------------------------------------------------------------

void AM_View_WireIn::queuePaintJob() {
  if (!mSource || mPathCount < 2) return;
  PaintWireJob job;
  job.owner = this;
  job.image = &mImage;
  job.count = std::min<std::int32_t>(mPathCount, PaintWireJob::kMaxPoints);
  std::copy_n(mPath.begin(), job.count, job.points.begin());
  job.colour = cableColour();
  job.rect = mPaintBounds;
  job.thickness = WireLook::thickness(WireLook::weight());
  AM_Context* screen = mViewMan ? viewParts()->drawing().getDrawContext() : nullptr;
  job.scale = screen ? screen->getScale() : 1.0f;
  WireLook::lookCopy(job.look);
  queueWirePaintJob(job);
}

bool AM_View_WireIn::isImageShown() {
  // The image is shared with the paint job, so its fields are read under its lock.
  std::lock_guard lock(mImage.mutex);
  return mImage.shown;
}

void AM_View_WireIn::paintCableImage(AM_Context& context) {
  paintWireUsingFillPath(context, mPath.data(), mPathCount, cableColour(), true,
                         WireLook::thickness(WireLook::weight()));
}

// Blends the finished image onto the target and returns true. Without a matching image it draws
// the cable directly, queues a job for a new one and returns false.
bool AM_View_WireIn::drawCachedImage(AM_Context& context, const AM_Rect& dirty) {
  const float s = context.getScale() > 0.0f ? context.getScale() : 1.0f;
  const AM_Rect r = mPaintBounds;
  std::uint8_t* target = context.buffer();
  {
    // Held until the last run is blended, so the runs cannot be replaced halfway. It is released
    // before the direct drawing and queuing below.
    std::unique_lock lock(mImage.mutex);
    // An image of another scale or place (the editor was zoomed, a jack moved) is no image.
    const bool ready = target && mImage.data.isCompressed() && !mImage.busy() &&
                       mImage.scale == s && mImage.rect.x == r.x && mImage.rect.y == r.y &&
                       mImage.rect.width == r.width && mImage.rect.height == r.height;
    if (ready) {
      // The runs go straight onto the target, over what is there, inside its clip: pixels the
      // cable does not cover stay exactly as they are.
      const AM_Rect clip = context.getClip();
      // The clip is scaled to pixels and rounded outwards: at scale 1.5, x 10.3 and width 5 give
      // 15.45 and 22.95, so columns 15 to 22 are drawn.
      const std::int32_t left = std::max(0, truncToInt(std::floor(double(clip.x) * s)));
      const std::int32_t top = std::max(0, truncToInt(std::floor(double(clip.y) * s)));
      const std::int32_t right =
          std::min(context.width(), truncToInt(std::ceil((double(clip.x) + clip.width) * s)));
      const std::int32_t bottom =
          std::min(context.height(), truncToInt(std::ceil((double(clip.y) + clip.height) * s)));
      // The origin is already in pixels; only the rectangle's position is scaled.
      const std::int32_t ox = truncToInt(std::floor(double(context.originX()) + r.x * s));
      const std::int32_t oy = truncToInt(std::floor(double(context.originY()) + r.y * s));
      const std::size_t stride = std::size_t(context.stride());
      for (const auto& run : mImage.data.runs()) {
        const std::int32_t y = oy + run->y;
        if (y < top || y >= bottom) continue;
        for (std::int32_t j = 0; j < run->length; ++j) {
          const std::int32_t x = ox + run->x + j;
          if (x < left || x >= right) continue;
          // The stride counts pixels, not bytes, so the factor 4 applies to the whole sum.
          std::uint8_t* out = target + (std::size_t(y) * stride + std::size_t(x)) * 4;
          const std::uint8_t* in = run->data.get() + std::size_t(j) * 4;
          // Colours are premultiplied, so each is capped at alpha and added to the target's
          // remaining share; 127 rounds the division. With alpha 128, a colour of 200 counts as
          // 128; over a target of 100 it adds (100 * 127 + 127) / 255 = 50, giving 178.
          const int alpha = in[3], keep = 255 - alpha;
          const std::uint8_t bgra[4] = {in[2], in[1], in[0], in[3]};
          for (int k = 0; k < 4; ++k)
            out[k] = std::uint8_t(
                std::min(255, std::min<int>(bgra[k], alpha) + (out[k] * keep + 127) / 255));
        }
      }
      // Keeps refreshRenderedCables from asking for this cable again.
      mImage.shown = true;
      return true;
    }
  }
  drawWire(context, dirty, mPath.data(), mPathCount, cableColour());
  queuePaintJob();
  return false;
}

// Asks for a repaint of visible cables whose image is not on screen and not being painted. The
// repaint then blends the finished image, or queues a job if there is none that fits.
void AM_View_WireIn::refreshRenderedCables() {
  for (const TableEntry& entry : mTable) {
    AM_View_WireIn* w = entry.jack;
    if (!w || !w->mSource || !w->isVisible(true) || !w->mSource->isVisible(true)) continue;
    if (!w->mSequenced || w->mBeingDragged || w->isImageShown() || w->isPaintBusy()) continue;
    if (mViewMan) viewParts()->drawing().invalidateRect(w->mPaintBounds);
  }
}

// --- look properties and preferences -------------------------------------------------------------

void AM_View_WireIn::getPreferenceDescriptions(
    std::vector<const AM_ViewPreferenceDescription*>& out) {
  out.push_back(&kWirePreferences[0]);
  out.push_back(&kWirePreferences[1]);
}

bool AM_View_WireIn::wantsPreference(const char* key) {
  return key && (std::strcmp(key, "WireWeight") == 0 || std::strcmp(key, "WireTransparency") == 0);
}

void AM_View_WireIn::preferenceChanged(const char* key, const char* value) {
  if (!wantsPreference(key)) return;
  const bool weight = std::strcmp(key, "WireWeight") == 0;
  const std::int32_t index =
      weight ? WireLook::weightIndex(value) : WireLook::transparencyIndex(value);
  // An unknown value leaves the current look as it is.
  if (index < 0) return;
  if (weight)
    WireLook::setWeight(index);
  else
    WireLook::setTransparency(index);
  // Thickness and transparency are not part of the test for a usable image, so the cable must be
  // rendered again here.
  if (WireLook::isNatural() && mSequenced) queuePaintJob();
  invalidatePath();
}

/*
 * A level meter fetches its readings itself: on each tick the timer looks up the provider's
 * memory, compares it with what was last taken over and asks for a redraw when a visible change is
 * found. Three sources can be bound together, a single value, a record of marker levels and a
 * record of packed surround levels, and draw paints them over one another in that order. The
 * single value can also act as a lamp that lights within one stretch of the range, or as a trigger
 * that sends the module's parameters again. The menu, the copy function and the description lines
 * all work on the same few flags.
 */
#include "AM_View_Meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kMeterMeterTypes[] = {k_meter};
const std::uint32_t kRecordTypes[] = {k_chunkArray};
// The first port takes a single number, the other two take blocks of bytes, which is why each kind
// has its own polling.
const ParameterPortDescription kMeterPorts[] = {{0, "Meter Value", 1, kMeterMeterTypes},
                                                {1, "MultiMeter", 1, kRecordTypes},
                                                {2, "SurroundVU", 1, kRecordTypes}};
// Marker i looks up its colour as kValue + i, so the names from "Value" to "Value8" have to stay
// together and in this order.
const char kMeterColourNames[10][32] = {"Background", "Border", "Value",  "Value2", "Value3",
                                        "Value4",     "Value5", "Value6", "Value7", "Value8"};
const char kMeterGraphicNames[3][32] = {"MeterBackground", "MeterValue", "MeterHandle"};
// Used when a record gives no division count.
constexpr float kFallbackDivisionFactor = 0.003937008f;  // 1 / 254

}  // namespace

const AM_ControlTraits AM_View_Meter::kTraits{.typeName = "Meter",
                                              .designMenuOrder = 100,
                                              .defaultWidth = 103,
                                              .defaultHeight = 16,
                                              .caption = AM_CaptionPlacement::kCentredBelow,
                                              .ports = kMeterPorts,
                                              .colourSlots = kMeterColourNames,
                                              .graphicSlots = kMeterGraphicNames,
                                              .inTimerChain = true};

AM_View_Meter::AM_View_Meter(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

// --- ports ------------------------------------------------------------------------------------

void* AM_View_Meter::getCurrentValuePtr(std::int32_t /*port*/) { return &mValue; }

// Gives null for a port out of range, an unbound port or a missing provider. The memory belongs to
// the provider, so the pointer is asked for at each poll and not kept.
const void* AM_View_Meter::livePointer(std::int32_t port) const {
  if (port < 0 || port >= mPortCount || !mPorts[port].parameter || !mViewMan) return nullptr;
  AM_View_Interface* provider = viewParts()->values();
  return provider ? provider->getParameterValuePointer(mPorts[port].parameter->ParamID) : nullptr;
}

void AM_View_Meter::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // Only the value port sets the range used for drawing. Unbinding it leaves the last range in
  // place.
  if (port == kValuePort && parameter) {
    mMinValue = parameter->minValue;
    mMaxValue = parameter->maxValue;
    mDefaultValue = parameter->defaultValue;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_Meter::setParameterValue(std::int32_t port, void* value) {
  // The record ports carry blocks, not numbers.
  if (port == kValuePort && value) mValue = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
}

// --- polling ----------------------------------------------------------------------------------

bool AM_View_Meter::pollRecord(std::int32_t port, Poll& poll, bool withDivisions) {
  // The countdown spares reads while nothing moves. Set to 3, it would skip three ticks and read
  // on the fourth; at 0 the very next tick reads again. After a failed read it stays negative, so
  // the next tick tries again.
  if (--poll.countdown >= 0) return true;
  const void* block = livePointer(port);
  AM_MultiMeterRecord now;
  // For a record port the parameter's maximum is the size of the block in bytes, not the upper end
  // of a scale. A negative maximum counts as 0.
  const std::size_t size = std::size_t(std::max(mPorts[port].parameter->maxValue, 0.0f));
  if (!now.readFrom(block, size)) {
    AM_STD::debugPrintf("AM_MultiMeterRecord* mr = (AM_MultiMeterRecord*) is NULL");
    return false;
  }
  // The surround display does not use the division count, so its caller turns this comparison off
  // and a change there causes no redraw.
  if (withDivisions && now.divisions != poll.record.divisions) {
    poll.record.divisions = now.divisions;
    poll.countdown = 0;
    invalidate();
  }
  // Unchanged levels start the pause; changed ones are kept as the new reference and are read
  // again at the next tick, so a moving meter is followed at full rate.
  if (std::memcmp(now.levels, poll.record.levels, sizeof now.levels) == 0) {
    poll.countdown = kIdleTicks;
  } else {
    std::memcpy(poll.record.levels, now.levels, sizeof now.levels);
    poll.countdown = 0;
    invalidate();
  }
  return true;
}

// The upper end does not belong to the stretch, so neighbouring lamps are never lit together: with
// lamps at 0.25 and 0.5, each 0.25 wide, a value of 0.5 lights only the second. A range of 0
// contains no value.
bool AM_View_Meter::inStretch(float v) const {
  return v >= mRunningStep && v < mRunningStep + mRunningRange;
}

std::int32_t AM_View_Meter::frameCount() const {
  AM_Graphic* strip = getGraphic(kMeterValue);
  std::int32_t n = 0;
  for (AM_Graphic* frame = strip ? strip->firstSubGraphic() : nullptr; frame;
       frame = frame->nextGraphic())
    ++n;
  return n;
}

// Hands each ordinary parameter of the meter's own module back to the provider with its present
// value. Meters and internal, transient and preset-only parameters are left out.
void AM_View_Meter::refreshModule() {
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* own = mPorts[kValuePort].parameter;
  if (!provider || !own) return;
  const std::int32_t module = own->moduleID;
  const std::int32_t count = provider->getNumAllParameters();
  // A negative first index is raised to 0. The loop stops at the first parameter of another
  // module, so it relies on a module's parameters lying next to each other.
  for (std::int32_t i = std::max(provider->firstParameterOfModule(module), 0); i < count; ++i) {
    const ParameterInfo* record = provider->getParameterInfo(i, false);
    if (!record || record->moduleID != module) break;
    if (record->valueType == k_meter || isInternal(*record) || isTransient(*record) ||
        isPresetOnly(*record))
      continue;
    provider->extern_setParameter(i, provider->getParameterValuePointer(i), false);
  }
}

// Handles one of three cases: running light first, then module update, then the plain meter. With
// both flags set, the running light wins and no parameters are sent.
void AM_View_Meter::pollValue() {
  const auto* live = static_cast<const float*>(livePointer(kValuePort));
  if (!live) return;
  float v = *live;
  if (mRunningLight) {
    if (v == mValue) return;
    const bool wasInside = inStretch(mValue), inside = inStretch(v);
    mValue = v;
    // A lamp needs a redraw only when the value enters or leaves its stretch, or moves within it
    // while dimming. The value is stored in any case, as the next tick compares with it.
    if ((inside && mDimming) || inside != wasInside) setParameterValue(kValuePort, &v);
    return;
  }
  if (mModuleUpdate) {
    // Here the number serves only as a signal: any change sends the module's parameters once, and
    // an equal value does nothing.
    if (v == mValue) return;
    mValue = v;
    refreshModule();
    return;
  }
  bool redraw;
  if (getGraphic(kMeterValue)) {
    // Only a new frame of the strip shows; a graphic without frames shows frame 0 throughout.
    const float frames = float(std::max(frameCount() - 1, 0));
    // The comparison uses rounded frame numbers. With 11 frames, 0.52 and 0.54 both give frame 5,
    // while 0.56 gives frame 6 and causes a redraw.
    redraw = std::trunc(frames * v + 0.5f) != std::trunc(frames * mValue + 0.5f);
  } else {
    redraw = std::fabs(v - mValue) > 0.01f;
  }
  // mValue changes only together with a redraw, so slow drift adds up against the value last
  // shown: from 0.5, a reading of 0.505 is passed over but 0.515 is taken.
  if (redraw) setParameterValue(kValuePort, &v);
}

// A record that cannot be read ends the tick, so the ports after it are not polled. A hidden meter
// polls nothing at all.
void AM_View_Meter::timer() {
  if (!mVisible) return;
  if (mPorts[kMultiMeterPort].parameter && !pollRecord(kMultiMeterPort, mMulti, true)) return;
  if (mPorts[kSurroundPort].parameter && !pollRecord(kSurroundPort, mSurround, false)) return;
  if (mPorts[kValuePort].parameter) pollValue();
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_Meter::draw(AM_Context* context) {
  if (!context) return;
  const float range = mMaxValue - mMinValue;
  // The limited value is written back, because drawValue and the lamp test work with mValue itself
  // and not only with the share d.
  mValue = std::min(std::max(mValue, mMinValue), mMaxValue);
  // An empty range shows nothing rather than dividing by zero.
  const float d = range > 0.0f ? std::min((mValue - mMinValue) / range, 1.0f) : 0.0f;
  const AM_Rect& b = mBounds;
  if (AM_Graphic* background = getGraphic(kMeterBackground)) background->paint(context, b, 1.0f);
  paintBackdrop(context, b, getColour(kBackground), getColour(kBorder), 1.0f);
  if (mPorts[kValuePort].parameter) drawValue(context, d);
  if (mPorts[kMultiMeterPort].parameter) drawMarkers(context);
  if (mPorts[kSurroundPort].parameter) drawSurround(context);
}

// The strip, the colour bar and the handle can all appear together, painted in that order. A
// running light with a strip is the exception: it shows the strip at one of its two ends and
// nothing else.
void AM_View_Meter::drawValue(AM_Context* context, float d) {
  const AM_Rect& b = mBounds;
  const float range = mMaxValue - mMinValue;
  // The stretch is tested first, so a lamp of range 0 (never lit) divides by nothing.
  const bool lit = inStretch(mValue);
  if (AM_Graphic* strip = getGraphic(kMeterValue)) {
    if (mRunningLight) {
      strip->paint(context, b, lit ? 1.0f : 0.0f);
      return;
    }
    strip->paint(context, b, d);
  } else if (mRunningLight) {
    if (!lit) return;
    // From here on d is the lamp's brightness instead of the meter's position. It falls across the
    // stretch: with a step of 0.25 and a range of 0.25, a value of 0.375 gives 0.5. Without
    // dimming a lit lamp has full brightness.
    d = mDimming ? 1.0f - (mValue - mRunningStep) / mRunningRange : 1.0f;
  }
  // One unit is left free on each side so that the bar does not cover the border.
  const AM_Rect inner{b.x + 1.0f, b.y + 1.0f, b.width - 2.0f, b.height - 2.0f};
  if (AM_Colour* colour = getColour(kValue)) {
    if (mRunningLight) {
      context->setPaintRGBA(colour->red(), colour->green(), colour->blue(), colour->alpha() * d);
      context->fillRect(inner);
    } else if (range > 0.0f) {
      context->setPaintColour(colour);
      // The bar grows from the zero point of the scale and not from its minimum. In a range of -1
      // to 1 zero lies in the middle, and a value of 0.5 covers a quarter of the width to the
      // right of it.
      const float share = std::fabs(mValue / range);
      if (mVertical) {
        // y grows downwards, so positive values extend upwards from zero and need their length
        // taken off the top edge.
        const float zero = inner.y + inner.height + inner.height * mMinValue / range;
        const float length = share * inner.height;
        context->fillRect(
            AM_Rect{inner.x, mValue > 0.0f ? zero - length : zero, inner.width, length});
      } else {
        const float zero = inner.x - inner.width * mMinValue / range;
        const float length = share * inner.width;
        context->fillRect(
            AM_Rect{mValue < 0.0f ? zero - length : zero, inner.y, length, inner.height});
      }
    }
  }
  if (AM_Graphic* handle = getGraphic(kMeterHandle)) {
    const float gw = handle->getWidth(), gh = handle->getHeight();
    // The sizes are divisors in the scaling below, so an empty graphic is not drawn.
    if (gw <= 0.0f || gh <= 0.0f) return;
    if (mVertical) {
      // The handle fills the meter's width and keeps its proportions: a graphic of 20 by 10 on a
      // meter 40 wide becomes 20 high. Its travel is shortened by that height, so it stays inside
      // at both ends, with d = 1 at the top.
      const float h = gh * b.width / gw;
      handle->paint(context, AM_Rect{b.x, b.y + (b.height - h) * (1.0f - d), b.width, h}, d);
    } else {
      const float w = gw * b.height / gh;
      handle->paint(context, AM_Rect{b.x + (b.width - w) * d, b.y, w, b.height}, d);
    }
  }
}

void AM_View_Meter::drawMarkers(AM_Context* context) {
  const AM_Rect& b = mBounds;
  float f;
  // A count below 1 cannot serve as a divisor, so the fixed factor takes its place.
  if (mMulti.record.divisions < 1) {
    AM_STD::debugPrintf("div not set - %d", mMulti.record.divisions);
    f = kFallbackDivisionFactor;
  } else {
    f = 1.0f / float(mMulti.record.divisions);
  }
  AM_Colour* colour = nullptr;
  // The colour is looked up before the level is tested, so a slot without a level still passes its
  // colour on to the following markers. Until a first colour is found no marker is drawn.
  for (std::size_t i = 0; i < AM_MultiMeterRecord::kLevels; ++i) {
    // An empty slot keeps the previous marker's colour.
    if (AM_Colour* own = getColour(kValue + std::int32_t(i))) colour = own;
    const std::uint8_t level = mMulti.record.levels[i];
    if (level == AM_MultiMeterRecord::kNoLevel || !colour) continue;
    // A level beyond full scale stays at the far end instead of leaving the meter.
    const float share = std::min(float(level) * f, 1.0f);
    context->setPaintColour(colour);
    // One unit is taken off the travel because the marker itself is one unit thick. With 254
    // divisions, level 127 gives a share of 0.5, which is 51 units from the left on a meter 103
    // wide.
    if (mVertical)
      context->fillRect(AM_Rect{b.x, b.y + (1.0f - share) * (b.height - 1.0f), b.width, 1.0f});
    else
      context->fillRect(AM_Rect{b.x + share * (b.width - 1.0f), b.y, 1.0f, b.height});
  }
}

// The value graphic serves as the picture of each cell, and without it nothing is drawn. The cells
// form two rows, with one column for each byte of the record.
void AM_View_Meter::drawSurround(AM_Context* context) {
  AM_Graphic* cell = getGraphic(kMeterValue);
  if (!cell) return;
  const AM_Rect& b = mBounds;
  // Adding 7 before dividing by 8 rounds a whole width up, so 103 gives columns of 13 rather than
  // 12.
  const float w = std::trunc((b.width + 7.0f) * 0.125f), h = std::trunc(b.height * 0.5f);
  for (std::size_t i = 0; i < AM_MultiMeterRecord::kLevels; ++i) {
    const std::uint8_t level = mSurround.record.levels[i];
    const float x = b.x + float(i) * w;
    // Each byte holds two levels of 0 to 15, the high half for the upper row and the low half for
    // the lower. A byte of 0xF3 shows 1.0 above and 0.2 below.
    cell->paint(context, AM_Rect{x, b.y, w, h}, float(level >> 4) / 15.0f);
    cell->paint(context, AM_Rect{x, b.y + h, w, h}, float(level & 15) / 15.0f);
  }
}

// --- menus ------------------------------------------------------------------------------------

bool AM_View_Meter::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  // The entries are numbered 1 to 4 in this order, and performEditMenuCommand finds its flag by
  // the same number, so both lists must change together.
  const std::pair<bool, const char*> items[] = {{mVertical, "vertical"},
                                                {mModuleUpdate, "ModuleUpdate"},
                                                {mDimming, "Dimming"},
                                                {mRunningLight, "RunningLight"}};
  for (std::int32_t i = 0; i < 4; ++i)
    v.menus().addMenuItem(0, AM_MenuCommand::own(i + 1), items[i].second, 0,
                          AM_ViewMenuItem::checkedIf(items[i].first), 0);
  return open ? v.menus().showMenu() : true;
}

bool AM_View_Meter::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                           std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    const std::uint32_t word = std::uint32_t(item->value);
    bool* const flags[] = {&mVertical, &mModuleUpdate, &mDimming, &mRunningLight};
    const std::int32_t index = AM_MenuCommand::decode(word).argument;
    // The bounds keep the index inside the flag list; anything else goes to the base class.
    if (AM_MenuCommand::decode(word).kind == AM_MenuCommand::kOwn && index >= 1 && index <= 4) {
      *flags[index - 1] = !*flags[index - 1];
      invalidate();
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- copies and description lines -------------------------------------------------------------

void AM_View_Meter::copyPropertiesTo(AM_ViewControl* other) {
  auto* copy = dynamic_cast<AM_View_Meter*>(other);
  if (!copy) return;
  copy->mVertical = mVertical;
  copy->mDimming = mDimming;
  if (!mRunningLight) return;
  copy->connectParameterPort(kValuePort, mPorts[kValuePort].parameter);
  copy->mRunningLight = true;
  // The copy takes the stretch that follows this one, so copying a lamp again and again builds a
  // chain: with a range of 0.25, the steps run 0, 0.25, 0.5, 0.75. All of them watch the same
  // parameter.
  copy->mRunningStep = mRunningStep + mRunningRange;
  copy->mRunningRange = mRunningRange;
}

void AM_View_Meter::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  const char* name = getName();
  appendPropertyLine(*out, name, "direction", 0, "%s", mVertical ? "vertical" : "horizontal");
  const std::pair<bool, const char*> flags[] = {
      {mModuleUpdate, "ModuleUpdate"}, {mDimming, "Dimming"}, {mRunningLight, "RunningLight"}};
  // A flag is written only when set, because setProperty turns a flag on as soon as its name
  // appears and does not look at the value.
  for (const auto& [set, flag] : flags)
    if (set) appendPropertyLine(*out, name, flag, 0, "Yes");
  if (mRunningLight) {
    // Two decimals are kept, so a step of 0.333 reads back as 0.33.
    appendPropertyLine(*out, name, "runningStep", 0, "%.2f", double(mRunningStep));
    appendPropertyLine(*out, name, "runningRange", 0, "%.2f", double(mRunningRange));
  }
}

void AM_View_Meter::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name) {
    // strcmp and strtof must not be given a null pointer, so a missing value is replaced by empty
    // text. For the direction, every word other than "vertical" means horizontal.
    const char* text = value ? value : "";
    if (std::strcmp(name, "direction") == 0)
      mVertical = std::strcmp(text, "vertical") == 0;
    else if (std::strcmp(name, "ModuleUpdate") == 0)
      mModuleUpdate = true;
    else if (std::strcmp(name, "Dimming") == 0)
      mDimming = true;
    else if (std::strcmp(name, "RunningLight") == 0)
      mRunningLight = true;
    else if (std::strcmp(name, "runningStep") == 0)
      mRunningStep = std::strtof(text, nullptr);
    else if (std::strcmp(name, "runningRange") == 0)
      mRunningRange = std::strtof(text, nullptr);
  }
  AM_ViewControl::setProperty(name, id, value);
}

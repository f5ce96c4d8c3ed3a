// The parameter manager: value setting, smoothing, the per-block step, XY assignments and the
// bookkeeping of modulation-source usage.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_ParaMan.h"
#include "AM_ParaManState.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"

using Core = AM_CoreParameterTable;
namespace PA = AM_ParameterAccess;

namespace {

// Both kinds are held as rounded floats in the value table and written to their location as 32-bit
// integers.
bool isWholeNumberKind(std::uint32_t kind) { return kind == k_int || kind == k_target; }

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
float roundHalfUp(float value) { return std::floor(value + 0.5f); }

}  // namespace

// Tells the process info that parameter memory was written; without a process info this does
// nothing.
void AM_ParaMan::noteChange() {
  if (mProcessInfo) mProcessInfo->noteParameterChange();
}

// Writes one value to its location in the form its kind calls for and notes the change. A
// parameter without a location is skipped, so callers may pass null. The value table is not
// touched here; callers update it themselves.
void AM_ParaMan::storeValue(void* location, std::uint32_t valueType, float value) {
  if (!location) return;
  if (isWholeNumberKind(valueKind(valueType)))
    PA::storeInt(location, std::int32_t(roundHalfUp(value)));
  else
    PA::storeFloat(location, value);
  noteChange();
}

// --- setting ------------------------------------------------------------------------------

void AM_ParaMan::setParam(std::int32_t index, float value, float sampleRate, bool immediate) {
  // The value is checked and clamped first, then either written straight away or posted to the
  // audio thread as a ramp target, and last the owning module is told. An unknown index is logged
  // and ignored.
  if (!mState || index < 0 || index >= mCount) {
    AM_STD::debugPrintf("Can't set Parmeter with ID %d\n", index);
    return;
  }
  StateBlock& s = *mState;
  // While a state is loading, or while a drop of all ramps is still pending, no new ramp is begun
  // and the value is taken at once.
  immediate = immediate || isLoadingState() || mDropRamps.load(std::memory_order_acquire);
  const ParameterInfo& r = mRecords[index];
  const std::uint32_t kind = valueKind(r.valueType);
  // Chunks are blocks of bytes without a single float value; they go through
  // setParameterValueComplex.
  if (kind == k_chunk) return;
  if (kind == k_meter) {
    AM_STD::debugPrintf("AM_ParaMan::setParam k_meter %d %s\n", index, r.longName);
    return;
  }
  if (std::isnan(value)) {
    // A value that is not a number would spread into every value derived from it.
    AM_STD::debugPrintf("AM_ParaMan::setParam NaN refused for %d %s\n", index, r.longName);
    return;
  }
  // Out-of-range values are clamped, not refused. The NaN test has to come before this, since a
  // NaN compares false both ways and would pass unclamped.
  if (value > r.maxValue) {
    AM_STD::debugPrintf("value > params_Info[ id ].maxValue: maxValue %f, id=%d value=%f, %s",
                        r.maxValue, index, value, r.longName);
    value = r.maxValue;
  } else if (value < r.minValue) {
    if (std::strcmp(r.longName, "Revision") == 0)
      AM_STD::debugPrintf("Preset for rev %d loaded into rev %d, %s", std::int32_t(value),
                          std::int32_t(r.minValue), r.longName);
    else
      AM_STD::debugPrintf("value < params_Info[ id ].minValue %s %f < %f", r.longName, value,
                          r.minValue);
    value = r.minValue;
  }

  void* location = s.locations[index];
  // Rounding follows the clamping, and the rounded number is the one stored, posted and reported,
  // so all three agree.
  float stored = isWholeNumberKind(kind) ? roundHalfUp(value) : value;
  // Without smoothing the value table and the location are both written here, on the calling
  // thread.
  if (!(PA::loadFlags(r.flags) & k_smooth)) {
    PA::storeFloat(&s.values[index], stored);
    if (location) {
      storeValue(location, r.valueType, stored);
      if (isWholeNumberKind(kind)) recountAfterSelectorChange(index);
    }
  } else {
    const std::int32_t slot = s.rampOf[index];
    // With no ramp running and the value already there, a ramp would have nothing to do, so the
    // immediate path is taken. Its post also carries the present value to the audio thread as the
    // slot's newest target.
    const bool idleAtValue =
        !s.handover.isRunning(slot) && PA::loadFloat(&s.values[index]) == stored;
    if (immediate || idleAtValue) {
      // Taken at once on this thread; the audio thread drops any ramp of the slot.
      PA::storeFloat(&s.values[index], stored);
      storeValue(location, r.valueType, stored);
      s.handover.post(slot, stored, true);
      if (isWholeNumberKind(kind)) recountAfterSelectorChange(index);
    } else {
      // Only the target is posted. The value table and the location stay as they are until
      // processBlock takes the target and steps towards it.
      s.handover.post(slot, stored, false);
    }
  }
  // Without a location the module's parameterChanged is the only way the value reaches it. The
  // module gets the final value at once, even when a ramp towards it is only about to begin.
  if ((PA::loadFlags(r.flags) & k_notifyModule) || !location)
    notifyOwner(index, stored, sampleRate);
}

// Asks for a recount of source usage after a source selector got a new value. Selectors of
// inactive modules do not count in recountSourceUsageLocked, so changing one needs no recount,
// unless the module is itself a modulation source.
void AM_ParaMan::recountAfterSelectorChange(std::int32_t index) {
  const ParameterInfo& r = mRecords[index];
  if (!(PA::loadFlags(r.flags) & k_modSource)) return;
  AM_AudioObject* module = mOwners[index];
  if (!module) return;
  if (module->isActive(mProcessInfo) || (module->typeFlags() & k_typeModSource))
    requestUsageRecount();
}

// Passes a new value to the owning module and takes back what the module made of it. Index and
// value must already be checked, as setParam does; a parameter without an owner is skipped.
void AM_ParaMan::notifyOwner(std::int32_t index, float value, float sampleRate) {
  AM_AudioObject* module = mOwners[index];
  if (!module) return;
  const ParameterInfo& r = mRecords[index];
  std::int32_t localIndex = r.localIndex;
  float changed = value;
  float rate = sampleRate;
  // XY axes carry their axis number as local index; the core's rows are addressed by row.
  if (module == this) localIndex = index - mParameterBase;
  // The value and the rate go in as local copies, so the caller's numbers stay untouched, and
  // comparing the copy with the original afterwards shows whether the module changed it.
  module->parameterChanged(localIndex, changed, rate);
  noteChange();  // parameterChanged may write the module's record too
  // For target parameters alone, a value changed by the module replaces the one in the table,
  // rounded again to a whole number.
  if (valueKind(r.valueType) == k_target && changed != value)
    PA::storeFloat(&mState->values[index], roundHalfUp(changed));
  if (PA::loadFlags(r.flags) & k_broadcastChange)
    module->send(0, kMsgParameterBroadcast, module->getModuleId(), module->getParameterStruct());
}

// Sets a chunk parameter, raw or text, from a block of bytes. The bytes go to the parameter's
// location if it has one, and to the module's setParameterComplex if there is no location or the
// module wants notice.
void AM_ParaMan::setParameterValueComplex(std::int32_t index, const void* data, std::int32_t size) {
  if (!data) {
    AM_STD::debugPrintf("AM_ParaMan::setParameterValueComplex with NULL data");
    return;
  }
  if (!mRecords || index < 0 || index >= mCount) {
    AM_STD::debugPrintf("WTF? AM_ParaMan::setParameterValueComplex Param %d is NULL", index);
    return;
  }
  const ParameterInfo& r = mRecords[index];
  if (valueKind(r.valueType) != k_chunk) return;
  // For chunks the maximum value is the capacity in bytes.
  const std::int32_t maximum = std::int32_t(r.maxValue);
  AM_AudioObject* module = mOwners[index];
  const bool text = r.valueType == k_chunkText;
  // A raw block larger than the capacity is refused whole. A text is let through here, because
  // only its length up to the terminator matters.
  if (!text && size > maximum) {
    AM_STD::debugPrintf("ALERT! PARAMAN COMPLEX PARAM TOO BIG (%d - %d) - %s %s", size, maximum,
                        module ? module->getName() : "", r.longName);
    return;
  }
  // A size of zero or less means the full capacity, so the caller must then supply that many
  // readable bytes. With a capacity of 32, sizes 0 and 40 both give 32 (40 only for a text), and
  // size 10 gives 10.
  std::int32_t count = (size > 0 && size < maximum) ? size : maximum;
  if (count <= 0) return;
  void* location = module ? module->getParameterPointer(r.localIndex) : nullptr;
  if (text) {
    // Texts are measured within the bytes given, so that one without a terminator is refused
    // instead of read past its end.
    const std::size_t length = ::strnlen(static_cast<const char*>(data), std::size_t(count));
    // The length equals the count only when no terminator was found. With a count of 16, a text of
    // 15 characters and its terminator passes, and 16 characters without one are refused.
    if (length > std::size_t(count) - 1) {
      AM_STD::debugPrintf("ALERT! AM_AudioMan::setParameterValueComplex text too long for %s (%d)",
                          r.longName, count);
      return;
    }
    if (location) {
      std::memcpy(location, data, length);
      static_cast<char*>(location)[length] = 0;
    }
    // From here the count covers the text and its terminator, so the module is not handed the
    // unused rest of the buffer.
    count = std::int32_t(length) + 1;
  } else if (location) {
    PA::storeWords(location, data, std::size_t(count));
  }
  if (location) noteChange();
  const std::uint32_t flags = PA::loadFlags(r.flags);
  if (module && (!location || (flags & k_notifyModule))) {
    module->setParameterComplex(r.localIndex, data, count);
    if (flags & k_notifyModule) {
      std::int32_t localIndex = r.localIndex;
      float value = 0.f;
      float rate = mProcessInfo ? mProcessInfo->sampleRate : 44100.f;
      // A chunk has no number to report, so the module is told of the change with a value of 0,
      // after the data is in place.
      module->parameterChanged(localIndex, value, rate);
      noteChange();
    }
  }
}

// Reads a value by internal index, or by published index when asked, which is first translated
// through publishedIds. An index out of range before or after the translation gives 0.
float AM_ParaMan::getParamValue(std::int32_t index, bool published) const {
  if (!mState) return 0.f;
  if (published) {
    if (index < 0 || index >= mAutomatableCount) return 0.f;
    index = mState->publishedIds[index];
  }
  if (index < 0 || index >= mCount) return 0.f;
  const ParameterInfo& r = mRecords[index];
  void* location = mState->locations[index];
  // A smoothed parameter answers with its last posted target, not with the point its ramp has
  // reached, so a value just set reads back as set.
  if (PA::loadFlags(r.flags) & k_smooth)
    return mState->handover.postedTarget(mState->rampOf[index]);
  // Meters and integers are read from the location, so that what a module wrote there itself is
  // seen. Other kinds come from the value table, which holds the base value without any XY offset.
  if (r.valueType == k_meter && location) return PA::loadFloat(location);
  if (r.valueType == k_int && location) return float(PA::loadInt(location));
  return PA::loadFloat(&mState->values[index]);
}

// --- the per-block step -------------------------------------------------------------------

AM_ProcessProc AM_ParaMan::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &AM_ParaMan::processProc;
}

// Static entry point for the processing chain: it finds the manager through the circuit entry and
// runs one block step, leaving offset and count unchanged.
void AM_ParaMan::processProc(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info) {
  (void)offset;
  (void)count;
  (void)info;
  if (entry && entry->module) static_cast<AM_ParaMan*>(entry->module)->processBlock();
}

// One step per block, in a fixed order: new targets are taken, a requested refresh is done, ramps
// move, their values go to the locations, and the XY offsets are added last. Were the axes applied
// earlier, the plain values would overwrite their offsets.
void AM_ParaMan::processBlock() {
  if (!mState) return;
  StateBlock& s = *mState;
  takePostedTargets();
  if (s.metaDirty.exchange(false, std::memory_order_acq_rel)) refreshModulationTargetsQuietly();
  advanceRamps();
  // Written values go to their locations, from the last noted to the first.
  for (std::int32_t w = s.writtenCount - 1; w >= 0; --w) {
    const std::int32_t index = s.writtenList[w];
    storeValue(s.locations[index], mRecords[index].valueType, PA::loadFloat(&s.values[index]));
    // Clearing the mark frees it for the next block, and also for applyAxes, which uses the same
    // array for its own marking.
    s.writeMark[index] = -1;
  }
  s.writtenCount = 0;
  applyAxes();
}

std::int32_t AM_ParaMan::runningRampCount() const { return mState ? mState->queuedRampCount : 0; }

// On a cyclic parameter the way across the end of the range is taken if it is shorter. In a range
// of 0 to 1, going from 0.9 to 0.1 is -0.8 directly and 0.2 wrapped, so 0.2 is returned. On a tie
// the direct way stays.
float AM_ParaMan::shortestDistance(const ParameterInfo& r, float from, float to) const {
  float distance = to - from;
  if (PA::loadFlags(r.flags) & k_cyclic) {
    const float length = r.maxValue - r.minValue;
    const float wrapped = distance > 0.f ? distance - length : distance + length;
    if (std::fabs(wrapped) < std::fabs(distance)) distance = wrapped;
  }
  return distance;
}

// Removes a slot in constant time by moving the last queued slot into its place, so the queue
// order is not kept. A slot that is not queued is left alone.
void AM_ParaMan::removeQueuedRamp(std::int32_t slot) {
  StateBlock& s = *mState;
  RampSlot& ramp = s.ramps[slot];
  const std::int32_t position = ramp.queuePosition;
  if (position < 0) return;
  const std::int32_t last = s.rampQueue[--s.queuedRampCount];
  s.rampQueue[position] = last;
  s.ramps[last].queuePosition = position;
  // This must follow the line above: when the slot removed is itself the last one, that line has
  // just written its old position back.
  ramp.queuePosition = -1;
  s.handover.setRunning(slot, false);
}

// Takes over the targets posted by setParam and turns them into queue entries. A slot is queued at
// most once, and its queue position is negative while it is not.
void AM_ParaMan::takePostedTargets() {
  StateBlock& s = *mState;
  std::int32_t slot;
  float target;
  bool immediate;
  while (s.handover.take(slot, target, immediate)) {
    RampSlot& ramp = s.ramps[slot];
    const std::int32_t index = ramp.parameter;
    if (index < 0) continue;
    const ParameterInfo& r = mRecords[index];
    const bool running = ramp.queuePosition >= 0;
    if (immediate) {
      // Taken at once by the setter; any ramp of the slot stops where the setter put the value.
      if (running) removeQueuedRamp(slot);
      ramp.stepsLeft = 0;
      ramp.increment = 0.f;
      ramp.target = target;
      PA::storeFloat(&s.values[index], target);
      storeValue(s.locations[index], r.valueType, target);
      continue;
    }
    // The same target posted again leaves the ramp running; restarting it would stretch the way
    // with each repeat.
    if (running && ramp.target == target) continue;
    const float distance = shortestDistance(r, PA::loadFloat(&s.values[index]), target);
    ramp.target = target;
    // A running ramp goes on even at distance 0: it gets a zero increment, which stops it from
    // moving on towards its old target.
    if (distance == 0.f && !running) continue;
    // A new target during a ramp starts from the value reached so far and again takes the full
    // number of steps, so the value does not jump.
    ramp.increment = distance * (1.f / float(kRampSteps));
    ramp.stepsLeft = kRampSteps;
    if (!running) {
      ramp.queuePosition = s.queuedRampCount;
      s.rampQueue[s.queuedRampCount++] = slot;
      s.handover.setRunning(slot, true);
    }
  }
}

// Moves each queued ramp by one step and lists the changed parameters, which processBlock then
// writes to their locations.
void AM_ParaMan::advanceRamps() {
  StateBlock& s = *mState;
  // The mark holds the parameter's position in the written list, so an index already listed is not
  // added twice.
  auto note = [&s](std::int32_t index) {
    if (s.writeMark[index] >= 0) return;
    s.writeMark[index] = s.writtenCount;
    s.writtenList[s.writtenCount++] = index;
  };
  // The exchange clears the request as it is read, so one request drops the ramps once.
  if (mDropRamps.exchange(false, std::memory_order_acq_rel)) {
    // Every running ramp lands on its target, so that the value read back and the value used
    // agree.
    while (s.queuedRampCount > 0) {
      const std::int32_t slot = s.rampQueue[s.queuedRampCount - 1];
      RampSlot& ramp = s.ramps[slot];
      removeQueuedRamp(slot);
      ramp.stepsLeft = -1;
      PA::storeFloat(&s.values[ramp.parameter], ramp.target);
      note(ramp.parameter);
    }
    return;
  }
  for (std::int32_t q = 0; q < s.queuedRampCount;) {
    const std::int32_t slot = s.rampQueue[q];
    RampSlot& ramp = s.ramps[slot];
    const std::int32_t index = ramp.parameter;
    // The last step stores the target itself instead of adding the increment, so rounding errors
    // from the earlier steps do not remain.
    if (--ramp.stepsLeft <= 0) {
      ramp.stepsLeft = -1;
      PA::storeFloat(&s.values[index], ramp.target);
      note(index);
      removeQueuedRamp(slot);  // the last queued slot moves here and is handled next
      continue;
    }
    const ParameterInfo& r = mRecords[index];
    float value = PA::loadFloat(&s.values[index]) + ramp.increment;
    // A cyclic value that leaves the range comes in again at the other end: in a range of 0 to 1,
    // 0.95 plus 0.1 becomes 0.05.
    if (PA::loadFlags(r.flags) & k_cyclic) {
      const float length = r.maxValue - r.minValue;
      if (value < r.minValue)
        value += length;
      else if (value > r.maxValue)
        value -= length;
    }
    PA::storeFloat(&s.values[index], value);
    note(index);
    // The position advances only when the slot stays queued; after a removal the same position
    // holds another slot.
    ++q;
  }
}

// Adds the offsets of the XY axes to their target parameters, in the locations only. The value
// table keeps the base value, so offsets do not pile up from block to block.
void AM_ParaMan::applyAxes() {
  StateBlock& s = *mState;
  // The axes write their targets every block: only a write that moves a value's bits counts as a
  // change.
  bool changed = false;
  auto storeMoved = [&changed](void* location, float value) {
    if (std::bit_cast<std::uint32_t>(PA::loadFloat(location)) ==
        std::bit_cast<std::uint32_t>(value))
      return;
    PA::storeFloat(location, value);
    changed = true;
  };
  const std::int32_t axes = std::min(s.axisCount, s.axisListCount);
  const std::int32_t targets = s.targetsPerAxis;
  for (std::int32_t a = 0; a < axes; ++a) {
    const float v = PA::loadFloat(&s.values[s.axisList[a]]);
    for (std::int32_t t = 0; t < targets; ++t) {
      XYTarget& record = s.xy[a * targets + t];
      const std::int32_t p = PA::loadInt(&record.parameter);
      if (p < 0 || p >= mCount) continue;
      // The amounts work as percentages of the axis value: an axis at 50 with an up amount of 30
      // gives 50 * 30 * 0.01 = 15. At or below zero the down amount applies with the sign turned,
      // so -50 with a down amount of 30 also gives +15.
      const float offset = v <= 0.f ? v * PA::loadFloat(&record.down) * -0.01f
                                    : v * PA::loadFloat(&record.up) * 0.01f;
      PA::storeFloat(&record.offset, offset);
      void* location = s.locations[p];
      if (!location) continue;
      // The first axis to reach a parameter in this block starts from the base value, and later
      // ones from the location, so their offsets add up. A base of 40 with offsets of 15 and 20
      // gives 55, then 75.
      const bool moved = s.writeMark[p] == kMovedByAxis;
      const float base = moved ? PA::loadFloat(location) : PA::loadFloat(&s.values[p]);
      storeMoved(location, offset + base);
      if (!moved) {
        s.writeMark[p] = kMovedByAxis;
        s.xyMoved[s.xyMovedCount++] = p;
      }
    }
  }
  // Clamping waits until all offsets are in, so that one axis can bring back what another pushed
  // out of range.
  for (std::int32_t m = 0; m < s.xyMovedCount; ++m) {
    const std::int32_t p = s.xyMoved[m];
    const ParameterInfo& r = mRecords[p];
    const float x = PA::loadFloat(s.locations[p]);
    // Clamps to the range without a branch. For a range of 0 to 100, x = 130 gives (130 + 100 -
    // 30) / 2 = 100, x = -20 gives (20 + 100 - 120) / 2 = 0, and x = 55 stays 55.
    const float clamped =
        ((std::fabs(x - r.minValue) + r.maxValue + r.minValue) - std::fabs(x - r.maxValue)) * 0.5f;
    storeMoved(s.locations[p], clamped);
    s.writeMark[p] = -1;
  }
  s.xyMovedCount = 0;
  if (changed) noteChange();
}

// --- modulation targets and XY assignments ------------------------------------------------

void AM_ParaMan::refreshModulationTargets() {
  // Writes the stored value back to each modulation target whose location differs from it, which
  // takes away an offset left there.
  if (!mState) return;
  StateBlock& s = *mState;
  for (std::int32_t m = 0; m < s.modTargetCount; ++m) {
    const std::int32_t index = s.modTargets[m];
    void* location = s.locations[index];
    if (!location) {
      AM_STD::debugPrintf("ALERT! Metaparam has nullptr %d: %s", index, mRecords[index].longName);
      continue;
    }
    const float value = PA::loadFloat(&s.values[index]);
    const float old = PA::loadFloat(location);
    if (old == value) continue;
    AM_STD::debugPrintf("Updating %s %f -> %f", mRecords[index].longName, old, value);
    PA::storeFloat(location, value);
    noteChange();
  }
}

void AM_ParaMan::refreshModulationTargetsQuietly() {
  // The audio thread's form of refreshModulationTargets: the same writes, without log lines.
  StateBlock& s = *mState;
  for (std::int32_t m = 0; m < s.modTargetCount; ++m) {
    const std::int32_t index = s.modTargets[m];
    if (void* location = s.locations[index])
      PA::storeFloat(location, PA::loadFloat(&s.values[index]));
  }
  // Noted once for the whole pass, whether or not a value moved.
  noteChange();
}

// Gives the value an axis is heading for: the posted target if it is smoothed, otherwise the
// stored value. The caller must have checked that the state exists and that the axis is not
// negative.
float AM_ParaMan::axisValueForAssign(std::int32_t axis) const {
  const StateBlock& s = *mState;
  if (axis >= s.axisListCount) return 0.f;
  const std::int32_t index = s.axisList[axis];
  const std::int32_t slot = s.rampOf[index];
  return slot >= 0 ? s.handover.postedTarget(slot) : PA::loadFloat(&s.values[index]);
}

void AM_ParaMan::assignXYTarget(std::int32_t axis, std::int32_t slot, std::int32_t parameter) {
  if (!mState) return;
  StateBlock& s = *mState;
  if (axis < 0 || axis >= s.axisCount || axis >= s.axisListCount || slot < 0 ||
      slot >= s.targetsPerAxis)
    return;
  // The records lie axis after axis: with 4 targets per axis, axis 2 and slot 3 is record 11.
  XYTarget& record = s.xy[axis * s.targetsPerAxis + slot];
  const float v = axisValueForAssign(axis);
  const float rate = mProcessInfo ? mProcessInfo->sampleRate : 44100.f;
  // A parameter of -2 keeps the assignment and only works out the offset anew. Any other number
  // outside the valid range becomes -1, which clears the slot.
  if (parameter != -2) {
    if (parameter < 0 || parameter >= mCount) parameter = -1;
    if (parameter >= 0) {
      setParam(parameter, getParamValue(parameter, false), rate, false);
      // The two scale parameters of this slot get limits of plus and minus the target's range, and
      // the stored amounts are clamped to match. A target running from 20 to 80 has a range of 60,
      // so an amount of 100 becomes 60.
      const float range = mRecords[parameter].maxValue - mRecords[parameter].minValue;
      for (std::int32_t kind = 1; kind <= 2; ++kind) {
        ParameterInfo& scale = mRecords[coreIndex(mTable.targetLocalIndex(axis, slot, kind))];
        scale.minValue = -range;
        scale.maxValue = range;
      }
      PA::storeFloat(&record.up, std::clamp(PA::loadFloat(&record.up), -range, range));
      PA::storeFloat(&record.down, std::clamp(PA::loadFloat(&record.down), -range, range));
    }
    const std::int32_t old = PA::loadInt(&record.parameter);
    if (old >= 0 && old < mCount && old != parameter) {
      setParam(old, getParamValue(old, false), rate, false);
      s.metaDirty.store(true, std::memory_order_release);
    }
    PA::storeInt(&record.parameter, parameter);
  }
  const float offset =
      v <= 0.f ? v * PA::loadFloat(&record.down) * -0.01f : v * PA::loadFloat(&record.up) * 0.01f;
  PA::storeFloat(&record.offset, offset);
  setParam(s.axisList[axis], v, rate, false);
}

// Clears the slots through assignXYTarget, so former targets are handled as in a single change.
// The up and down amounts stay.
void AM_ParaMan::clearXYAssignments() {
  if (!mState) return;
  for (std::int32_t a = 0; a < mState->axisCount; ++a)
    for (std::int32_t t = 0; t < mState->targetsPerAxis; ++t) assignXYTarget(a, t, -1);
}

// Returns a copy read field by field, or a default record for an axis or slot out of range.
AM_ParaMan::XYTarget AM_ParaMan::xyTarget(std::int32_t axis, std::int32_t slot) const {
  XYTarget copy;
  if (!mState || axis < 0 || axis >= mState->axisCount || slot < 0 ||
      slot >= mState->targetsPerAxis)
    return copy;
  XYTarget& record = mState->xy[axis * mState->targetsPerAxis + slot];
  copy.parameter = PA::loadInt(&record.parameter);
  copy.down = PA::loadFloat(&record.down);
  copy.up = PA::loadFloat(&record.up);
  copy.offset = PA::loadFloat(&record.offset);
  return copy;
}

// --- source usage -------------------------------------------------------------------------

void AM_ParaMan::setUsageBit(std::int32_t source, bool on) {
  // The flags live in the mantissas of two floats: sources 1 to 23 are bits 0 to 22 of the first,
  // and sources 24 to 46 the same bits of the second. Sign and exponent are not touched, so a
  // float that starts at 1 stays at or above 1 and below 2; source 23 alone makes it 1.5.
  if (!mProcessInfo || source < 1) return;
  const std::int32_t word = source < 24 ? 0 : 1;
  const std::int32_t bit = source < 24 ? source - 1 : source - 24;
  if (bit >= 23) return;  // only the 23 mantissa bits carry flags
  float* location = &mProcessInfo->sourceUsage[word];
  std::uint32_t bits = std::bit_cast<std::uint32_t>(PA::loadFloat(location));
  if (on)
    bits |= 1u << bit;
  else
    bits &= ~(1u << bit);
  PA::storeFloat(location, std::bit_cast<float>(bits));
}

// Marks a source as used permanently: later changes and recounts leave its counter alone and keep
// its bit set.
void AM_ParaMan::markSourceUsed(std::int32_t source) {
  if (source < 1 || source > kSourceCounters) return;
  {
    std::lock_guard<std::mutex> guard(mUsageLock);
    mUsageCounters[source - 1] = kUsedForGood;
    setUsageBit(source, true);
  }
  // This runs after the guard has gone, because runRequestedRecounts takes the same mutex itself.
  runRequestedRecounts();
}

// Counts one use more or less; the caller must hold mUsageLock. The bit changes only when the
// counter goes from 0 to 1 or from 1 to 0, and taking a use away at 0 does nothing.
void AM_ParaMan::changeSourceUsageLocked(std::int32_t source, bool add) {
  if (source < 1 || source > kSourceCounters) return;
  std::int32_t& counter = mUsageCounters[source - 1];
  if (counter == kUsedForGood) {
    setUsageBit(source, true);
    return;
  }
  if (add) {
    if (++counter == 1) setUsageBit(source, true);
  } else if (counter > 0) {
    if (--counter == 0) setUsageBit(source, false);
  }
}

void AM_ParaMan::changeSourceUsage(std::int32_t source, bool add) {
  {
    std::lock_guard<std::mutex> guard(mUsageLock);
    changeSourceUsageLocked(source, add);
  }
  runRequestedRecounts();
}

std::int32_t AM_ParaMan::sourceUsageCounter(std::int32_t source) const {
  if (source < 1 || source > kSourceCounters) return 0;
  // A recount asked for meanwhile comes first: the counter answered is current.
  const_cast<AM_ParaMan*>(this)->runRequestedRecounts();
  std::lock_guard<std::mutex> guard(mUsageLock);
  return mUsageCounters[source - 1];
}

// The request is set before the attempt to run it, so if the lock is busy it stays pending.
void AM_ParaMan::requestUsageRecount() {
  mUsageRecountRequested.store(true, std::memory_order_release);
  runRequestedRecounts();
}

void AM_ParaMan::runRequestedRecounts() {
  // A request made while another thread holds the lock is seen by that thread here, after it
  // let go; one made after this thread's last look is seen by this loop's next turn.
  while (mUsageRecountRequested.load(std::memory_order_acquire)) {
    // The lock is tried, not waited for, so a caller is not held up by a recount in progress
    // elsewhere.
    std::unique_lock<std::mutex> lock(mUsageLock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    // A request that comes in during a recount may have been missed by it, so the count is
    // repeated until none is left.
    while (mUsageRecountRequested.exchange(false, std::memory_order_acq_rel))
      recountSourceUsageLocked(false);
  }
}

void AM_ParaMan::recountSourceUsage(bool withResets) {
  {
    std::lock_guard<std::mutex> guard(mUsageLock);
    // Cleared before counting, not after: a request arriving during the count then stays set and
    // is served below.
    mUsageRecountRequested.store(false, std::memory_order_release);
    recountSourceUsageLocked(withResets);
  }
  runRequestedRecounts();
}

// Rebuilds counters and flags from the source selectors as they stand in their locations. The
// caller must hold mUsageLock. With resets, selectors of modules that do not count go back to
// their default value.
void AM_ParaMan::recountSourceUsageLocked(bool withResets) {
  if (!mState) return;
  StateBlock& s = *mState;
  if (mProcessInfo) {
    // A value of 1 has an empty mantissa, so all flags are cleared; sources marked for good get
    // theirs back in the loop below.
    PA::storeFloat(&mProcessInfo->sourceUsage[0], 1.f);
    PA::storeFloat(&mProcessInfo->sourceUsage[1], 1.f);
  }
  for (std::int32_t n = 1; n <= kSourceCounters; ++n) {
    if (mUsageCounters[n - 1] == kUsedForGood)
      setUsageBit(n, true);
    else
      mUsageCounters[n - 1] = 0;
  }
  // Descending from the core's first fixed row, then on from the last parameter.
  const std::int32_t start =
      std::clamp(coreIndex(mTable.fixedLocalIndex(0)), std::int32_t(0), mCount - 1);
  std::int32_t lastModule = -2;
  bool counts = false;
  for (std::int32_t step = 0; step < mCount; ++step) {
    // Runs downwards and wraps around, visiting each parameter once: with 5 parameters and a start
    // of 2 the order is 2, 1, 0, 4, 3.
    const std::int32_t index = (start - step + mCount) % mCount;
    const ParameterInfo& r = mRecords[index];
    if (!(PA::loadFlags(r.flags) & k_modSource)) continue;
    void* location = s.locations[index];
    if (!location) continue;
    const std::int32_t value = PA::loadInt(location);
    // Zero means that no source is selected.
    if (value == 0) continue;
    // Whether a module counts is asked once for each run of selectors with the same module ID and
    // then reused.
    if (r.moduleID != lastModule) {
      lastModule = r.moduleID;
      AM_AudioObject* module = mOwners[index];
      counts =
          module && (module->isActive(mProcessInfo) || (module->typeFlags() & k_typeModSource));
    }
    if (!counts) {
      if (withResets) {
        PA::storeFloat(&s.values[index], r.defaultValue);
        storeValue(location, r.valueType, r.defaultValue);
      }
      continue;
    }
    std::int32_t source = value;
    // Selectors with a source list hold a position in that list, which is translated to a source
    // number before counting; a position outside the list is skipped.
    if (PA::loadFlags(r.flags) & k_sourceList) {
      if (value < 0 || value >= mListSourceCount) continue;
      source = s.sourceListMap[value];
    }
    changeSourceUsageLocked(source, true);
  }
}

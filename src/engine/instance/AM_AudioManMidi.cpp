// AM_AudioMan: MIDI intake — events, raw messages, controllers, MIDI learn and the assignments
// of the MIDI-assign map, and the assign pages.
//
// Everything here may run on the audio thread, so log lines go through the real-time log and
// the MIDI-assign file is written by the timer (runAudioThreadRequests).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_AudioPrefEnums.h"
#include "AM_CoreParameterTable.h"
#include "AM_DebugLog.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_PreferencesAudio.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "ProductMenu.h"

namespace {

AM_STD::RealtimeLog& midiLog() { return AM_STD::RealtimeLog::shared(); }

// The side effects of the assignments of one controller message, applied in order after the
// map's lock is released (a host callback may call back into the map).
struct AssignAction {
  // The kind decides how the other fields are read: for kSetPage the parameter field holds a page
  // number, and the value counts only for kSetParameter.
  enum Kind : std::int32_t { kSetPage, kSetParameter, kTouch } kind;
  std::int32_t parameter;
  float value;
};
// The list lives on the stack of applyAssignments, so its size is fixed and no memory is
// allocated; actions beyond it are logged and dropped.
constexpr std::int32_t kMaxActions = 64;

}  // namespace

// Null while there are no audio preferences, so callers have to test the result.
MidiAssignMap* AM_AudioMan::assignMap() const {
  return mAudioPreferences ? mAudioPreferences->midiAssignMap() : nullptr;
}

// Time is counted in rendered frames, not by a clock: 22050 frames at 44100 Hz are 0.5 s. The
// negated comparison also turns away a rate that is not a number.
double AM_AudioMan::renderedSeconds() const {
  if (!mProcessInfo || !(mProcessInfo->sampleRateD > 0.0)) return 0.0;
  return double(loadFramePosition(*mProcessInfo)) / mProcessInfo->sampleRateD;
}

// The lookup takes two steps, from fixed row to the table's local index and from there to the
// index used by the parameter calls. A missing manager or row gives -1.
std::int32_t AM_AudioMan::coreParameterIndex(std::int32_t fixedRow) const {
  if (!mParaMan) return -1;
  const std::int32_t local = mParaMan->coreTable().fixedLocalIndex(fixedRow);
  return local < 0 ? -1 : mParaMan->coreIndex(local);
}

// --- events -------------------------------------------------------------------------------

void AM_AudioMan::addMidiEvent(std::int32_t type, std::int32_t id, float value1, float value2,
                               std::int32_t time) {
  // Negative offsets are moved to the start of the block, and under AULab every event is placed
  // there.
  if (std::strcmp(mHostName, "AULab") == 0 || time < 0) time = 0;
  if (!std::isfinite(value1) || !std::isfinite(value2)) {
    // A wrapper's bad conversion: it would stay in every value it reaches (wheel, voice, pitch).
    midiLog().post("ALERT! MIDI event of type %d with a value that is not a finite number refused",
                   type);
    return;
  }
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 16:
    case 17:
      // Until engage has linked the chain there is nobody to deliver to.
      if (mEngagePhase.load(std::memory_order_acquire) == kEngaged)
        pushMidiEvent(AM_MidiEvent(type, id, value1, value2, time));
      // Activity is raised even when the event above was not queued because the chain is not
      // engaged.
      mActivity.store(1.f, std::memory_order_relaxed);
      break;
    case 7:
      // Type 7 bypasses the event queue: the id is taken as a parameter index and set directly on
      // the state object, with 44100 as the rate until process info exists.
      if (mStateObject) {
        const float rate = mProcessInfo ? mProcessInfo->sampleRate : 44100.f;
        mStateObject->setParameter(id, value1, rate, false);
      }
      break;
    default:
      break;
  }
}

// Returns the length of the message handled, 2 or 3, or 0 when it is refused: null or empty input,
// a first byte below 0x80 (running status is not supported), a system message from 0xF0 up, or too
// few bytes.
std::int32_t AM_AudioMan::processMidiMessage(const std::uint8_t* bytes, std::int32_t length,
                                             std::int32_t time) {
  if (!bytes || length < 1) return 0;
  const std::uint8_t status = bytes[0];
  const std::int32_t channel = status & 0x0F;
  // Program change and channel pressure carry one data byte, the other channel messages two.
  const std::int32_t need = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 2 : 3;
  if (status < 0x80 || status >= 0xF0) return 0;
  if (length < need) {
    midiLog().post("ALERT! MIDI message 0x%02X cut short: %d of %d bytes", status, length, need);
    return 0;
  }
  const std::uint8_t d1 = bytes[1] & 0x7F;
  const std::uint8_t d2 = need == 3 ? (bytes[2] & 0x7F) : 0;
  switch (status & 0xF0) {
    case 0x80:
      // Note-off becomes a type 0 event with value 0, the same event as a note-on with velocity 0;
      // the release velocity is not passed on.
      addMidiEvent(0, channel, float(d1), 0.f, time);
      return 3;
    case 0x90:
      addMidiEvent(0, channel, float(d1), float(d2), time);
      return 3;
    case 0xA0:
      addMidiEvent(4, channel, float(d1), float(d2) / 127.f, time);
      return 3;
    case 0xB0:
      handleMidiController(std::uint8_t(channel), d1, d2, time);
      return 3;
    case 0xC0:
      // The host hears of a program change only if setMidiProgram reports success.
      if (setMidiProgram(d1)) notifyHost(kNotifyProgram, 0);
      return 2;
    case 0xD0:
      // Channel pressure shares type 4 with key pressure; -1 stands where the key number would be.
      addMidiEvent(4, channel, -1.f, float(d1) / 127.f, time);
      return 2;
    case 0xE0:
      // The two 7-bit halves form 0 to 16383 with the centre at 8192. Bytes 0 and 64 give 0.0, 0
      // and 0 give -1.0, and 127 and 127 give 8191/8192, just below 1.
      addMidiEvent(2, channel, 0.f, float((std::int32_t(d2) * 128 + d1) - 8192) / 8192.f, time);
      return 3;
    default:
      return 0;
  }
}

// --- controllers --------------------------------------------------------------------------

void AM_AudioMan::handleMidiController(std::uint8_t channel, std::uint8_t controller,
                                       std::uint8_t value, std::int32_t time) {
  const std::int32_t ch = channel & 0x0F;
  const float normalised = float(value) / 127.f;
  // A setting of 0 turns the match off, so controller 0 can never be chosen here.
  const std::int32_t controlA =
      std::int32_t(getParameterValue(coreParameterIndex(AM_CoreParameterTable::kCtrlA), false));
  const std::int32_t controlB =
      std::int32_t(getParameterValue(coreParameterIndex(AM_CoreParameterTable::kCtrlB), false));
  // These two matches run before the early returns below, so controller 64, if chosen, sends its
  // type 16 or 17 event as well as its type 8 event.
  if (controlA != 0 && controlA == controller)
    addMidiEvent(16, ch, float(controller), normalised, time);
  if (controlB != 0 && controlB == controller)
    addMidiEvent(17, ch, float(controller), normalised, time);

  // Controllers 0, 64 and 123 return early and therefore never reach MIDI learn or the assign map.
  if (controller == 0) {
    mMidiBank.store(value, std::memory_order_relaxed);
    midiLog().post("MidiBankSelect %d", std::int32_t(value));
    return;
  }
  if (controller == 64) {
    // The raw value from 0 to 127 is sent here, not the normalised one.
    addMidiEvent(8, ch, 64.f, float(value), time);
    return;
  }
  if (controller == 123) {
    addMidiEvent(6, ch, 123.f, float(value), time);
    return;
  }
  // Controller 1 produces two events, its own type 3 and the general type 1.
  if (controller == 1) addMidiEvent(3, ch, 1.f, normalised, time);
  addMidiEvent(1, ch, float(controller), normalised, time);

  // Learning comes before the assignments are applied, so a freshly added assignment already acts
  // on the message that created it.
  learnController(std::uint8_t(ch), controller);

  MidiAssignMap* map = assignMap();

  // 14-bit detection: the partner of a just-learnt controller arrives within 0.01 s.
  if (mLearnTime >= 0.0 && mLastLearnt.channel == ch + 1 &&
      (mLastLearnt.controller == controller + 32 || mLastLearnt.controller + 32 == controller)) {
    midiLog().post("checking for 14 bit midi cc!");
    const double since = renderedSeconds() - mLearnTime;
    if (since > 0.01) {
      midiLog().post("stop waiting for 14 bit cc. time passed since last learn %fs", since);
    } else {
      midiLog().post("14 bit midi cc detected!");
      // Marking the pair waits for a free lock: the partner's next message tries again.
      std::unique_lock<std::mutex> guard;
      if (map) guard = std::unique_lock<std::mutex>(map->mutex(), std::try_to_lock);
      if (map && !guard.owns_lock()) return;
      if (map) {
        // The learnt assignment is found again by its contents, because mLastLearnt is a copy and
        // holds no position in the map. The accumulator is left out of the comparison since it
        // changes with use.
        MidiAssign* assigns = map->assignsLocked();
        for (std::int32_t i = 0; i < map->assignCountLocked(); ++i) {
          MidiAssign& a = assigns[i];
          if (a.channel == mLastLearnt.channel && a.controller == mLastLearnt.controller &&
              a.parameter == mLastLearnt.parameter && a.valueMode == mLastLearnt.valueMode &&
              a.page == mLastLearnt.page && a.pageOnly == mLastLearnt.pageOnly &&
              a.controllerMode == mLastLearnt.controllerMode)
            a.controllerMode = 3;
        }
      }
      mMidiSettingsRequested.store(true, std::memory_order_release);
    }
    // Both outcomes end the wait; a negative time means that no partner is expected.
    mLearnTime = -1.0;
  }

  if (!map) return;
  // Success makes this thread the holder of the waiting list, and each path from here on must end
  // with releaseDeferredList.
  if (!takeDeferredList()) {
    // Another thread is keeping controllers back: this one cannot wait for it, so it acts now
    // if the map is free.
    if (!applyAssignments(*map, ch, controller, value))
      midiLog().post(
          "ALERT! the assign map and its waiting controllers are busy; cc %d is left out",
          std::int32_t(controller));
    return;
  }
  // Older controllers go first to keep the order of arrival. The new one is applied directly only
  // if none are left waiting; otherwise it joins the end of the list, and when the list is full it
  // is the new one that is dropped.
  retryDeferredControllers(*map);
  if (mDeferredCount == 0 && applyAssignments(*map, ch, controller, value)) {
    releaseDeferredList();
    return;
  }
  if (mDeferredCount == kDeferredCapacity)
    midiLog().post("ALERT! %d MIDI controllers wait for the assign map; cc %d is left out",
                   kDeferredCapacity, std::int32_t(controller));
  else
    mDeferred[mDeferredCount++] = {std::uint8_t(ch), controller, value};
  releaseDeferredList();
}

// The caller must hold the waiting list. Entries are applied from the front up to the first that
// finds the map busy, so none overtakes another.
void AM_AudioMan::retryDeferredControllers(MidiAssignMap& map) {
  std::int32_t done = 0;
  while (done < mDeferredCount) {
    const DeferredController& d = mDeferred[done];
    if (!applyAssignments(map, d.channel, d.controller, d.value)) break;
    ++done;
  }
  if (done == 0) return;
  // The remainder moves to the front: with five waiting and three applied, the last two land at
  // positions 0 and 1. The ranges may overlap, which std::copy permits because the destination
  // starts before the source.
  std::copy(mDeferred + done, mDeferred + mDeferredCount, mDeferred);
  mDeferredCount -= done;
}

// False means that the map was busy and nothing at all was applied, so the caller can repeat the
// whole message later. True says only that the map was searched, not that an assignment matched.
bool AM_AudioMan::applyAssignments(MidiAssignMap& map, std::int32_t ch, std::uint8_t controller,
                                   std::uint8_t value) {
  // The assignments: decided under the map's lock, applied after it.
  AssignAction actions[kMaxActions];
  std::int32_t actionCount = 0;
  auto addAction = [&](AssignAction action) {
    if (actionCount < kMaxActions)
      actions[actionCount++] = action;
    else
      midiLog().post("ALERT! more than %d MIDI assignments for cc %d; the rest is left out",
                     kMaxActions, std::int32_t(controller));
  };
  // These locals run ahead of the real state. The actions are applied after the loop, yet later
  // assignments must already see the page or parameter that an earlier one has chosen.
  std::int32_t page = getPage();
  std::int32_t lastTouched = lastTouchedParameter();
  {
    // Another thread holds the lock for a short copy at most; the audio thread does not wait.
    std::unique_lock<std::mutex> guard(map.mutex(), std::try_to_lock);
    if (!guard.owns_lock()) return false;
    const std::int32_t pageCount = std::min(map.pageCountLocked(), MidiAssignMap::kPageCapacity);
    MidiAssign* assigns = map.assignsLocked();
    const std::int32_t count = map.assignCountLocked();
    for (std::int32_t i = 0; i < count; ++i) {
      MidiAssign& a = assigns[i];
      // An assignment marked as 14-bit also answers to the controller 32 above its own: one for
      // controller 7 takes the fine half from controller 39.
      const bool lsb = a.controllerMode == 3 && a.controller + 32 == controller;
      if (!(a.controller == controller || lsb)) continue;
      // Stored channels count from 1, and 0 matches every channel.
      if (a.channel != 0 && a.channel != ch + 1) continue;
      if (a.page != 0) {
        // With pageOnly at 0 the assignment brings its page up first; otherwise it acts only while
        // that page is already selected. Page 0 skips both rules.
        if (a.pageOnly == 0) {
          if (a.page != page) addAction({AssignAction::kSetPage, a.page, 0.f});
          page = a.page;
        } else {
          midiLog().post("if page %d selected - it is %d", std::int32_t(a.page), page);
          if (a.page != page) continue;
        }
      }
      if (a.valueMode >= 12 && a.valueMode <= 15) {
        // A value of 0, such as a button sends on release, must not move the page a second time.
        if (value == 0) continue;
        const MidiAssignPage* record = nullptr;
        for (std::int32_t p = 0; p < pageCount; ++p)
          if (map.pagesLocked()[p].id == page) record = &map.pagesLocked()[p];
        // The mode picks one of four neighbours, 12 the first and 15 the last. An unknown page or
        // a neighbour of 0 leads to page 1.
        std::int32_t target = record ? record->neighbours[a.valueMode - 12] : 0;
        if (record && a.valueMode == 12)
          midiLog().post("we are at page '%s' going LEFT to %d", record->name, target);
        if (record && a.valueMode == 13)
          midiLog().post("we are at page '%s' going RIGHT to %d", record->name, target);
        if (target == 0) target = 1;
        addAction({AssignAction::kSetPage, target, 0.f});
        page = target;
        continue;
      }
      // The parameter and the mode.
      std::int32_t parameter = a.parameter;
      std::int32_t mode = a.valueMode;
      // The fine half is forced to mode 3, with which applyAssignment replaces just the low seven
      // bits of the position.
      if (lsb && controller >= 32 && controller < 64) {
        mode = 3;
      } else if (mode == 6 || mode == 7) {
        // Modes 6 and 7 act on the parameter touched last and are skipped if there is none. Mode 6
        // becomes 2; mode 7 becomes 2 for integer parameters and 3 for the rest.
        if (lastTouched <= 0) continue;
        parameter = lastTouched;
        const ParameterInfo* rec = getParameterInfo(parameter, false);
        mode = (a.valueMode == 6 || (rec && valueKind(rec->valueType) == k_int)) ? 2 : 3;
      }
      const ParameterInfo* rec = getParameterInfo(parameter, false);
      if (!rec) continue;
      if (a.valueMode != 6 && a.valueMode != 7) lastTouched = parameter;
      // A mode outside 1 to 5 changes no value; it just makes the parameter the last touched one,
      // for modes 6 and 7 to follow.
      if (mode < 1 || mode > 5) {
        addAction({AssignAction::kTouch, parameter, 0.f});
        continue;
      }
      // This must stay under the lock, since applyAssignment updates the accumulator stored in the
      // map's own entry.
      float next =
          applyAssignment(a, std::uint8_t(mode), value, *rec, getParameterValue(parameter, false));
      if (AM_ParameterAccess::loadFlags(rec->flags) & k_modSource)
        next = modulationSourceForValue(*rec, next);
      addAction({AssignAction::kSetParameter, parameter, next});
    }
  }

  // The lock is released by now. The actions run in the order they were added, so a page change
  // precedes the values that were decided for that page.
  for (std::int32_t k = 0; k < actionCount; ++k) {
    const AssignAction& action = actions[k];
    switch (action.kind) {
      case AssignAction::kSetPage:
        setPage(std::uint32_t(action.parameter));
        break;
      case AssignAction::kTouch:
        mLastTouched.store(action.parameter, std::memory_order_relaxed);
        break;
      case AssignAction::kSetParameter: {
        mLastTouched.store(action.parameter, std::memory_order_relaxed);
        // An unchanged value still counts as a touch, but it is neither set again nor reported to
        // the host.
        if (action.value == getParameterValue(action.parameter, false)) break;
        setParameterValue(action.parameter, action.value, false);
        if (AM_HostCallback callback = mHostCallback.load(std::memory_order_acquire))
          callback(kNotifyParameter, std::uint32_t(action.parameter),
                   mHostUserData.load(std::memory_order_acquire));
        else
          midiLog().post("No Host-Callback!");
        break;
      }
    }
  }
  return true;
}

// Controller modes 0 and 1 treat the received value as a relative move and the others as an
// absolute position. The value mode then shapes the result, and the end keeps it within the
// parameter's limits.
float AM_AudioMan::applyAssignment(MidiAssign& assign, std::uint8_t mode, std::uint8_t received,
                                   const ParameterInfo& rec, float v) {
  const float lo = rec.minValue;
  const float hi = rec.maxValue;
  const float x = float(received);
  float step = 1.f;
  if (mode == 3) step = 0.01f;
  if (mode == 4) step = 12.f;
  if (mode == 5) step = 0.1f;
  float next = v;
  const std::int32_t type = assign.controllerMode;
  if (type == 0 || type == 1) {
    // Type 0 reads seven-bit two's complement, so 1 is +1 and 127 is -1. Type 1 counts from 64, so
    // 65 is +1 and 63 is -1.
    std::int32_t d = type == 0 ? (received > 63 ? received - 128 : received) : received - 64;
    if (step == 1.f) {
      // Small ranges take several controller ticks per step.
      assign.accumulator += d;
      float range = hi - lo;
      if (range < 1.f) range = 1.f;
      // Ticks needed per step, from 1 to 10: a range of 20 gives floor(6.4) = 6, a range of 1 is
      // held at 10 and a range of 200 at 1.
      std::int32_t n = std::int32_t(std::floor(128.f / range));
      n = std::clamp(n, 1, 10);
      // The division drops the fraction and the rest stays for later messages: 8 ticks at 6 per
      // step move the value by 1 and leave 2.
      const std::int32_t q = assign.accumulator / n;
      assign.accumulator -= n * q;
      next = v + float(q);
    } else {
      next = v + float(d) * step;
    }
  } else {
    // The current value as a position from 0 to 16128, which is 126 * 128. It stays 0 when both
    // limits are equal, which avoids a division by zero.
    std::int32_t p = 0;
    if (hi != lo)
      p = std::int32_t(std::floor(std::clamp((v - lo) / (hi - lo), 0.f, 1.f) * 16128.f + 0.5f));
    std::int32_t position;
    // Mode 3 swaps the low seven bits: position 1000 with 5 received becomes 901. Otherwise the
    // received value sets the high bits, and type 3 keeps the low ones: 10 received gives 1280 +
    // 104 = 1384, or plain 1280 for other types.
    if (mode == 3)
      position = (p & ~127) + received;
    else
      position = received * 128 + (type == 3 ? (p & 127) : 0);
    // A received 126 already reaches the upper limit; 127 would land above it, hence the minimum.
    next = std::min(float(position) * (hi - lo) / 16128.f + lo, hi);
  }
  // Mode 2 rounds the distance, not the value, so a fractional part survives: from 2.3 towards 5.0
  // the move is 3 and the result 5.3.
  if (mode == 2) next = v + std::floor(next - v + 0.5f);
  if (mode == 4) {
    // Mode 4 moves in whole twelves: from 7 towards 30 two boundaries are crossed, giving 31. A
    // result outside the limits leaves the value as it was, because clamping would lose its place
    // within the twelve.
    next = v + 12.f * (std::floor((next + 120.f) / 12.f) - std::floor((v + 120.f) / 12.f));
    if (next < lo || next > hi) next = v;
  }
  if (mode == 5 && type >= 1) {
    // Mode 5 places the controller inside the span of 12 that holds the current value. For a value
    // of 0 the span starts at -6, so received values 0 to 127 run from -5.9 to 5.9.
    next = 12.f * std::floor((v + 126.f) / 12.f) - 126.f +
           0.1f * (std::floor(x * 118.f / 127.f) + 1.f);
  }
  // This has to come before the clamp, which would let a value that is not a number through.
  if (std::isnan(next)) return lo;
  return std::clamp(next, lo, hi);
}

// Each slot of the learn list holds a waiting parameter or a negative number when free. One
// controller serves all waiting slots, so several parameters can be bound to it at once.
void AM_AudioMan::learnController(std::uint8_t channel, std::uint8_t controller) {
  for (std::int32_t k = 0; k < 8; ++k) {
    const std::int32_t parameter = mLearnList[k].load(std::memory_order_relaxed);
    if (parameter < 0) continue;
    midiLog().post("Midi Learning %d", parameter);
    const std::int32_t modeIndex = coreParameterIndex(AM_CoreParameterTable::kMidiL);
    const std::int32_t typeIndex = coreParameterIndex(AM_CoreParameterTable::kMidiT);
    const std::int32_t mode =
        modeIndex >= 0 ? std::int32_t(getParameterValue(modeIndex, false)) : 0;
    const std::int32_t type =
        typeIndex >= 0 ? std::int32_t(getParameterValue(typeIndex, false)) : 0;
    midiLog().post("mode %d", mode);
    MidiAssignMap* map = assignMap();
    bool append = false;
    MidiAssign entry;
    // A learn mode of 0, or no map, adds nothing, yet the slot is still freed below.
    if (map && modeIndex >= 0 && typeIndex >= 0 && mode != 0) {
      // Learning waits for a free lock: the learn list stays for the next controller.
      std::unique_lock<std::mutex> guard(map->mutex(), std::try_to_lock);
      // The early return also leaves mLearnCount as it is, so this slot and those after it go on
      // waiting.
      if (!guard.owns_lock()) return;
      const std::int32_t pageCount = map->pageCountLocked();
      const std::int32_t current = getPage();
      // Page 0 ties the assignment to no page, which is the result when no pages exist or none is
      // selected; any other page makes it apply on that page only.
      const std::int32_t page = (current < 0 || pageCount == 0) ? 0 : current;
      midiLog().post("ch %d, cc %d, page %d, mode %d, type %d, parameter %d", std::int32_t(channel),
                     std::int32_t(controller), page, mode, type, parameter);
      // Stored from 1 because applyAssignments takes 0 to mean every channel.
      entry.channel = std::uint8_t(channel + 1);
      entry.controller = controller;
      entry.parameter = parameter;
      entry.valueMode = std::uint8_t(mode);
      entry.page = std::uint8_t(page);
      entry.accumulator = 0;
      entry.controllerMode = std::uint8_t(type);
      entry.pageOnly = page != 0 ? 1 : 0;
      MidiAssign* assigns = map->assignsLocked();
      const std::int32_t count = map->assignCountLocked();
      bool exists = false;
      for (std::int32_t i = 0; i < count && !exists; ++i) {
        const MidiAssign& a = assigns[i];
        // The controller mode is not compared, so learning the same binding again with another
        // type counts as a duplicate.
        exists = a.channel == entry.channel && a.controller == entry.controller &&
                 a.parameter == entry.parameter && a.valueMode == entry.valueMode &&
                 a.page == entry.page && a.pageOnly == entry.pageOnly;
      }
      if (exists) {
        midiLog().post("MIDI assign not added because controller is already used");
      } else if (count >= MidiAssignMap::kMaxAssigns) {
        midiLog().post("ALERT! MIDI assign not added: the map holds %d assigns",
                       MidiAssignMap::kMaxAssigns);
      } else {
        append = map->appendAssignLocked(entry);
      }
    }
    // Only an assignment that was really added opens the short wait for a 14-bit partner in
    // handleMidiController.
    if (append) {
      mLastLearnt = entry;
      mLearnTime = renderedSeconds();
      midiLog().post("updated timestamp for last MIDI learn");
    }
    // The flag leaves the file writing to runAudioThreadRequests, since this code may be on the
    // audio thread.
    mMidiSettingsRequested.store(true, std::memory_order_release);
    mLearnList[k].store(-1, std::memory_order_relaxed);
  }
  mLearnCount.store(0, std::memory_order_relaxed);
}

// --- pages --------------------------------------------------------------------------------

void AM_AudioMan::setPage(std::uint32_t page) {
  const auto value = std::int32_t(page);
  // The exchange stores the page and returns the former one in a single step; selecting the
  // current page again ends here and does not reach the host.
  if (mCurrentPage.exchange(value, std::memory_order_relaxed) == value) return;
  const std::int32_t index = coreParameterIndex(AM_CoreParameterTable::kPAGE);
  if (index < 0) return;
  setParameterValue(index, float(value), false);
  if (AM_HostCallback callback = mHostCallback.load(std::memory_order_acquire)) {
    void* user = mHostUserData.load(std::memory_order_acquire);
    // The host gets two calls, first with the index of the page parameter and then with code 0 and
    // the page number itself.
    callback(kNotifyParameter, std::uint32_t(index), user);
    callback(0, std::uint32_t(value), user);
  }
}

// Searches by page id, not by position, and gives an empty result after a log line when no record
// matches.
std::optional<MidiAssignPage> AM_AudioMan::getMidiAssignPage(std::int32_t page) {
  if (MidiAssignMap* map = assignMap()) {
    for (std::int32_t i = 0; i < map->pageCount(); ++i) {
      auto record = map->pageAt(i);
      if (record && record->id == page) return record;
    }
  }
  midiLog().post("can't find page %d", page);
  return std::nullopt;
}

// A bad index or an absent map is logged and requests no save.
void AM_AudioMan::removeMidiAssign(std::int32_t index) {
  MidiAssignMap* map = assignMap();
  if (!map || !map->removeAssignAt(index)) {
    AM_STD::debugPrintf("ALERT! removeMidiAssign: no assign %d", index);
    return;
  }
  mMidiSettingsRequested.store(true, std::memory_order_release);
  // Running the requests here saves the settings within this call, so it does not belong on the
  // audio thread.
  runAudioThreadRequests();
}

void AM_AudioMan::removeMidiAssignsOf(std::int32_t parameter) {
  MidiAssignMap* map = assignMap();
  if (!map) return;
  map->removeAssignsOfParameter(parameter);
  // The save is requested whether or not an assignment was removed.
  mMidiSettingsRequested.store(true, std::memory_order_release);
  runAudioThreadRequests();
}

void AM_AudioMan::clearMidiAssigns() {
  MidiAssignMap* map = assignMap();
  if (!map) return;
  map->clearAssigns();
  mMidiSettingsRequested.store(true, std::memory_order_release);
  runAudioThreadRequests();
}

// Each exchange reads and clears its flag in one step. Several requests before a run merge into
// one save, and a request raised during the save stays set for the next run.
void AM_AudioMan::runAudioThreadRequests() {
  if (mMidiSettingsRequested.exchange(false, std::memory_order_acq_rel)) saveMidiSettings();
  if (mLatencyPreferenceRequested.exchange(false, std::memory_order_acq_rel)) {
    setPreference("BaseLatencyBuffer16", "YES");
    // An engine without the product's preferences still reports the base latency.
    if (getPreferenceValue(1) == 0) setPreferenceValue(1, 1);
  }
}

float AM_AudioMan::modulationSourceForValue(const ParameterInfo& record, float value) const {
  // The selector steps through the sources of the product's menu in menu order, skipping
  // separators and the sources the parameter does not allow.
  if (!mModulationMenu || !(record.maxValue > 0.f)) return value;
  // Negative ids never count. With a restriction, each id is one bit in an array of 32-bit words:
  // id 37 is bit 5 of word 1. The limit of 128 keeps the index within four words.
  auto allowed = [&](std::int32_t id) {
    if (id < 0) return false;
    if (!record.hasAllowedSources) return true;
    if (id >= 128) return false;
    return (record.allowedSources[id / 32] >> (id % 32) & 1u) != 0;
  };
  std::int32_t count = 0;
  for (const ProductMenuEntry& e : mModulationMenu->entries)
    if (allowed(e.id)) ++count;
  if (count == 0) return value;
  // Spreads the value over the allowed entries: with three of them, a maximum of 10 and a value of
  // 5, floor(2 / 10 * 5 + 0.5) = 1 picks the second.
  const double raw = std::floor(double(count - 1) / record.maxValue * value + 0.5);
  const std::int32_t k = raw < 0 ? 0 : raw > count - 1 ? count - 1 : std::int32_t(raw);
  std::int32_t seen = 0;
  // The second pass must apply the same test as the count above, otherwise k would point at a
  // different entry.
  for (const ProductMenuEntry& e : mModulationMenu->entries) {
    if (!allowed(e.id)) continue;
    if (seen++ == k) return float(e.id);
  }
  return value;
}

// AM_AudioMan: the MIDI of the block being rendered — taking the host's events from the intake,
// neutralising duplicate note pairs, dispatching events chunk by chunk at their frame in the
// rendered frames, and carrying the events a block did not reach into the next one.
//
// Positions. A host stamps an event with its frame in the block (t). A path that renders behind
// the 16 frames of latency starts each block's rendering with the input frames it carried from
// the blocks before (the carry-in), so the event is rendered at position t + carry-in of the
// block's rendered frames; the direct path has no carry-in. Events that fall beyond the frames a
// block renders wait in the engine's own list (not the intake) at their position in the next
// block's rendered frames. So a note plays at the same output frame whatever block sizes the host
// uses. The intake itself only ever holds host events stamped within their block.
//
// Everything here runs on the audio thread: nothing allocates or waits; log lines go through the
// real-time log.
#include <algorithm>
#include <bit>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_RealtimeLog.h"

namespace {

AM_STD::RealtimeLog& rtlog() { return AM_STD::RealtimeLog::shared(); }

// The duplicate scan looks at this many later events of the same channel and key at most, so a
// block full of one key costs a bounded scan per note-on.
constexpr std::int32_t kDuplicateScan = 64;

bool isNoteOn(const AM_MidiEvent& e) { return e.type == 0 && e.value2 > 0.f; }
bool sameNote(const AM_MidiEvent& a, const AM_MidiEvent& b) {
  return b.type == 0 && a.id == b.id && a.value1 == b.value1;
}
// Events of one channel and key share a bucket (other events may share it too).
std::int32_t noteBucket(const AM_MidiEvent& e) {
  const std::uint32_t key = std::bit_cast<std::uint32_t>(e.value1) * 2654435761u;
  return std::int32_t(((std::uint32_t(e.id) & 15u) << 7) | (key >> 25));
}

}  // namespace

void AM_AudioMan::beginMidiBlock(std::int32_t frames) {
  swapMidiEventBuffers();
  AM_MidiEvent* begin = mMidiEvents.readBegin();
  AM_MidiEvent* end = mMidiEvents.readEnd();
  // A stamp past the block (a wrapper's error, up to 2^31 frames) is played at the block's end;
  // carried from block to block it would hold its place in the intake for ever.
  const std::int32_t last = std::max(frames - 1, 0);
  std::int32_t beyond = 0;
  for (AM_MidiEvent* e = begin; e != end; ++e) {
    if (e->time < 0) e->time = 0;
    if (e->time > last) {
      e->time = last;
      ++beyond;
    }
  }
  if (beyond > 0)
    rtlog().post(
        "ALERT! %d MIDI events stamped beyond the block of %d frames are played at its end", beyond,
        frames);
  sortMidiEvents();
  removeDuplicateNotes();
  mFreshNext = mMidiEvents.readBegin();
  mCarriedNext = 0;
  mMidiCarryIn = 0;
}

void AM_AudioMan::dispatchMidiEvents(std::int32_t from, std::int32_t to) {
  AM_MidiEventChain* head = mProcessInfo ? mProcessInfo->midiChainHead : nullptr;
  auto deliver = [&](const AM_MidiEvent& e, std::int32_t position) {
    if (head)
      head->dispatchMidiEvent(
          AM_MidiEvent(e.type, e.id, e.value1, e.value2, std::max(position - from, 0)), -1);
  };
  // The carried events all lie before the block's own ones.
  for (; mCarriedNext < mCarriedCount && mCarried[mCarriedNext].time < to; ++mCarriedNext)
    deliver(mCarried[mCarriedNext], mCarried[mCarriedNext].time);
  if (!mFreshNext) return;
  for (AM_MidiEvent* end = mMidiEvents.readEnd(); mFreshNext != end; ++mFreshNext) {
    const std::int32_t position = mFreshNext->time + mMidiCarryIn;
    if (position >= to) break;
    deliver(*mFreshNext, position);
  }
}

void AM_AudioMan::carryLateMidiEvents(std::int32_t rendered) {
  std::int32_t kept = 0;
  for (std::int32_t i = mCarriedNext; i < mCarriedCount; ++i) {
    mCarried[kept] = mCarried[i];
    mCarried[kept++].time -= rendered;
  }
  std::int32_t lost = 0;
  if (mFreshNext) {
    for (AM_MidiEvent* e = mFreshNext; e != mMidiEvents.readEnd(); ++e) {
      if (kept == kMidiEventCapacity) {
        ++lost;
        continue;
      }
      mCarried[kept] = *e;
      mCarried[kept++].time = e->time + mMidiCarryIn - rendered;
    }
  }
  if (lost > 0) rtlog().post("ALERT! %d late MIDI events lost: the carry is full", lost);
  mCarriedCount = kept;
  mCarriedNext = 0;
  mFreshNext = mMidiEvents.readEnd();
}

void AM_AudioMan::carryNoteEndsThroughBypass() {
  // Nothing renders: what ends a note waits for the first block rendered again (so no note
  // hangs after the bypass); everything else of the block is dropped.
  std::int32_t kept = 0;
  for (std::int32_t i = mCarriedNext; i < mCarriedCount; ++i) {
    mCarried[kept] = mCarried[i];
    mCarried[kept++].time = 0;
  }
  std::int32_t lost = 0;
  for (AM_MidiEvent* e = mMidiEvents.readBegin(); e != mMidiEvents.readEnd(); ++e) {
    const bool endsNotes = (e->type == 0 && !(e->value2 > 0.f)) || e->type == 6 || e->type == 8;
    if (!endsNotes) continue;
    if (kept == kMidiEventCapacity) {
      ++lost;
      continue;
    }
    mCarried[kept] = *e;
    mCarried[kept++].time = 0;
  }
  if (lost > 0) rtlog().post("ALERT! %d note-offs lost while bypassed: the carry is full", lost);
  mCarriedCount = kept;
  mCarriedNext = 0;
  mFreshNext = mMidiEvents.readEnd();
}

void AM_AudioMan::removeDuplicateNotes() {
  AM_MidiEvent* events = mMidiEvents.readBegin();
  const std::int32_t count = mMidiEvents.readCount();
  // Most blocks bring no event: the buckets' reset below (4 kB) would be most of their cost.
  if (count == 0) return;
  // The note events of each channel and key in order, through one list per bucket.
  std::fill(std::begin(mBucketHead), std::end(mBucketHead), std::int16_t(-1));
  for (std::int32_t i = 0; i < count; ++i) {
    mNoteNext[i] = -1;
    if (events[i].type != 0) continue;
    const std::int32_t b = noteBucket(events[i]);
    if (mBucketHead[b] < 0)
      mBucketHead[b] = std::int16_t(i);
    else
      mNoteNext[mBucketTail[b]] = std::int16_t(i);
    mBucketTail[b] = std::int16_t(i);
  }
  std::int32_t noteOns = 0;
  std::int32_t noteOffs = 0;
  std::int32_t beyond = 0;  // the first later event stamped more than 128 frames on
  for (std::int32_t i = 0; i < count; ++i) {
    const AM_MidiEvent& e = events[i];
    if (e.type != 0) continue;
    if (!(e.value2 > 0.f)) {
      ++noteOffs;
      continue;
    }
    ++noteOns;
    // The later events of the note up to and including the first event of any kind more than
    // 128 frames after this one (times are sorted and stamped within the block).
    beyond = std::max(beyond, i + 1);
    while (beyond < count && std::int64_t(events[beyond].time) <= std::int64_t(e.time) + 128)
      ++beyond;
    std::int32_t ons = 0;
    std::int32_t offs = 0;
    std::int32_t scanned = 0;
    for (std::int32_t j = mNoteNext[i]; j >= 0 && j <= beyond && scanned < kDuplicateScan;
         j = mNoteNext[j], ++scanned) {
      if (!sameNote(e, events[j])) continue;
      if (events[j].value2 > 0.f)
        ++ons;
      else
        ++offs;
    }
    if (ons < 1 || offs < 2) continue;
    const std::int32_t n = std::min(ons, offs);
    rtlog().post("Removing %d duplicate NoteOn/Offs", n);
    std::int32_t onsLeft = n;
    std::int32_t offsLeft = n;
    scanned = 0;
    for (std::int32_t j = mNoteNext[i];
         j >= 0 && (onsLeft > 0 || offsLeft > 0) && scanned < 4 * kDuplicateScan;
         j = mNoteNext[j], ++scanned) {
      AM_MidiEvent& later = events[j];
      if (!sameNote(e, later)) continue;
      if (isNoteOn(later) && onsLeft > 0) {
        later.type = 18;
        --onsLeft;
      } else if (later.value2 == 0.f && offsLeft > 0) {
        later.type = 18;
        --offsLeft;
      }
    }
  }
  if (noteOns > 16) rtlog().post("totalNoteOns %d - totalNoteOffs %d", noteOns, noteOffs);
}

// AM_VoiceCircuit: voice counts, the voice analysis, allocation and stealing, the mono modes'
// hand-over and the return to a held note. Everything here runs on the audio thread and only
// schedules events on voice records; the chunk processing plays them out.
#include <algorithm>
#include <cmath>

#include "AM_ParameterAccess.h"
#include "AM_VoiceCircuit.h"

namespace PA = AM_ParameterAccess;
using VCP = AM_VoiceCircuitParameters;

namespace {

// Halves round up, so 60.5 gives 61 and 60.49 gives 60. Note-ons and note-offs must share this
// rounding, or a release would miss the voice that plays its key.
std::int32_t roundAllocationKey(float key) { return std::int32_t(std::floor(key + 0.5f)); }

constexpr std::int32_t kPriorityLast = 0;
constexpr std::int32_t kPriorityLowest = 1;
constexpr std::int32_t kPriorityHighest = 2;

}  // namespace

// --- counts -------------------------------------------------------------------------------

std::int32_t AM_VoiceCircuit::getVoiceCount() {
  // With the switch on, the value is an index into a table of counts. Otherwise it shifts the
  // maximum down: with 32 voices, 0 gives 32 >> 2 = 8, 1 gives 16 and 2 gives 32.
  if (mVoiceCountSwitch) return VCP::voiceCountEntry(mSeen.voices);
  const std::int32_t amount = std::clamp(mSeen.voices, std::int32_t(0), std::int32_t(2));
  return mMaxVoices >> (2 - amount);
}

// Voices per cluster, which is the step of the voice loops here. A stack of 8 with a voice count
// of 4 is cut to 4; the floor of 2 keeps a stack of two possible when the count is lower.
std::int32_t AM_VoiceCircuit::getStackSize() {
  const std::int32_t stack = std::max(mSeen.stack, std::int32_t(1));
  return std::min({mMaxVoices, std::max(std::int32_t(2), getVoiceCount()), stack});
}

// Clusters that may play at once, as opposed to those that exist. The division drops the
// remainder: 8 voices in stacks of 3 give 2 clusters.
std::int32_t AM_VoiceCircuit::getActiveClusterCount() {
  const std::int32_t stack = std::max(mSeen.stack, std::int32_t(1));
  const std::int32_t clusters =
      std::min(mMaxVoices, std::max(std::int32_t(2), getVoiceCount())) / stack;
  // The stack is not limited to the voice count here, so 4 voices with a stack of 8 divide to 0
  // and are raised to one cluster.
  return std::max(clusters, std::int32_t(1));
}

// Clusters beyond the active count are room for voices that are still fading out. With a
// continuous envelope there is no such room, so fastReleaseOldest has nothing to do and returns at
// once.
std::int32_t AM_VoiceCircuit::getMaxVoiceClusters() {
  const Parameters* p = parameters();
  if (p && PA::loadInt(&p->continuousEnv) != 0) return getActiveClusterCount();
  // "Voice Stack" never exceeds the voice count, so there is always a cluster.
  return mMaxVoices / std::max(mSeen.stack, std::int32_t(1));
}

// End index for loops that step by the stack size. 32 voices in stacks of 3 make 10 clusters and a
// limit of 30, so voices 30 and 31 stay out of allocation.
std::int32_t AM_VoiceCircuit::clusterLimit() {
  return std::min(mMaxVoices, getMaxVoiceClusters() * getStackSize());
}

// The arpeggiator belongs to neither this group nor the poly one; checkVoiceKeyHeld treats it
// separately.
bool AM_VoiceCircuit::isMonoMode() const {
  return mPlayMode == kMono || mPlayMode == kLegato || mPlayMode == kDuo;
}

bool AM_VoiceCircuit::isPolyMode() const {
  return mPlayMode == kPoly || mPlayMode == kUnison || mPlayMode == kPoly2;
}

// --- analysis -----------------------------------------------------------------------------

void AM_VoiceCircuit::analyseVoices() {
  // Looks at the first voice of each cluster, which stands for the whole stack. The result holds
  // pointers into the voice records and goes stale once a state changes, so callers run it again
  // after releasing or scheduling.
  Data* d = data();
  mAnalysis = VoiceAnalysis{};
  if (!d) return;
  const std::int32_t stack = getStackSize();
  const std::int32_t limit = clusterLimit();
  for (std::int32_t v = 0; v < limit; v += stack) {
    voiceData& voice = d->voices[v];
    const std::int32_t s = voice.state;
    if (s < 0 || s > 7) continue;
    ++mAnalysis.count[s];
    // Ages are stamps from mAgeCounter: a smaller age is an older event. On a tie the lower voice
    // index stays.
    if (!mAnalysis.oldest[s] || voice.age < mAnalysis.oldest[s]->age) mAnalysis.oldest[s] = &voice;
    if (!mAnalysis.newest[s] || voice.age > mAnalysis.newest[s]->age) mAnalysis.newest[s] = &voice;
  }

  // The holding candidate: the oldest of the clusters that play a key twice, or a voice that
  // sounds only because the sustain pedal holds it.
  voiceData* candidate = nullptr;
  std::int32_t best = 0;
  for (std::int32_t v = 0; v < limit; v += stack) {
    voiceData& first = d->voices[v];
    if (first.state != voiceData::noteOn) continue;
    std::int32_t duplicates = 0;
    voiceData* oldest = &first;
    // Only later clusters are compared, so the first of a group sees its full size: three clusters
    // on one key count 2, then 1, then 0.
    for (std::int32_t w = v + stack; w < limit; w += stack) {
      voiceData& other = d->voices[w];
      if (other.state != voiceData::noteOn || other.keyA != first.keyA ||
          other.channel != first.channel)
        continue;
      ++duplicates;
      if (other.age < oldest->age) oldest = &other;
    }
    if (duplicates > best ||
        (duplicates == best && duplicates > 0 && oldest->age < d->voices[0].age)) {
      best = duplicates;
      candidate = oldest;
    }
  }
  // Without duplicates, look for a key whose deferred note-offs equal its held count, meaning that
  // no finger is left on it. The test also passes when both are 0.
  if (best == 0) {
    for (std::int32_t v = 0; v < limit; v += stack) {
      voiceData& first = d->voices[v];
      if (first.state != voiceData::noteOn || first.keyA < 0 || first.keyA >= kKeys) continue;
      const ChannelState& ch = mChannels[first.channel & 15];
      if (ch.deferredOffs[first.keyA] != ch.held[first.keyA]) continue;
      if (!candidate || first.age < candidate->age) candidate = &first;
    }
  }
  // Slot 2 carries the holding candidate instead of a state count, overwriting what the first loop
  // stored there. The candidate is also counted under its own state.
  mAnalysis.count[2] = candidate ? 1 : 0;
  mAnalysis.oldest[2] = candidate;
  mAnalysis.newest[2] = candidate;
}

// Picks the key played by the most clusters, and uses distance only between groups of equal size.
// With key 60 sounding twice and 64 once, a new 65 takes the older 60, so no key falls silent.
// Returns -1 when nothing is in noteOn.
std::int32_t AM_VoiceCircuit::findNearestPlayingVoice(float key) {
  Data* d = data();
  if (!d) return -1;
  struct Group {
    std::int32_t key;
    std::int32_t count;
    voiceData* oldest;
  };
  Group groups[kMaxVoices];
  std::int32_t groupCount = 0;
  const std::int32_t stack = getStackSize();
  const std::int32_t limit = clusterLimit();
  for (std::int32_t v = 0; v < limit; v += stack) {
    voiceData& voice = d->voices[v];
    if (voice.state != voiceData::noteOn) continue;
    Group* group = nullptr;
    for (std::int32_t g = 0; g < groupCount; ++g)
      if (groups[g].key == voice.keyA) group = &groups[g];
    if (!group) {
      // Clusters are grouped by key alone, so the same key on two channels forms one group;
      // analyseVoices also compares the channel.
      groups[groupCount] = Group{voice.keyA, 0, &voice};
      group = &groups[groupCount++];
    }
    ++group->count;
    if (voice.age < group->oldest->age) group->oldest = &voice;
  }
  if (groupCount == 0) return -1;
  std::int32_t largest = 0;
  for (std::int32_t g = 0; g < groupCount; ++g) largest = std::max(largest, groups[g].count);
  const Group* winner = nullptr;
  float distance = 0.f;
  for (std::int32_t g = 0; g < groupCount; ++g) {
    if (groups[g].count != largest) continue;
    const float d2 = std::fabs(float(groups[g].key) - key);
    // At equal distance the group found first, at the lower voice index, stays.
    if (!winner || d2 < distance) {
      winner = &groups[g];
      distance = d2;
    }
  }
  return winner->oldest->voiceIndex;
}

// Tries the higher state numbers first, then the holding candidate, then the nearest playing
// voice, and takes states 1 and 0 last. The analysis it refreshes is read afterwards by
// dispatchNote and findMonoVoice. The answer is null when no slot has a voice.
voiceData* AM_VoiceCircuit::findVoiceToSteal(float key) {
  analyseVoices();
  for (std::int32_t s : {7, 6, 5, 4, 3})
    if (mAnalysis.oldest[s]) return mAnalysis.oldest[s];
  if (voiceData* holding = mAnalysis.oldest[2]) {
    mNotices.note(AM_VoiceNotice::kHoldingCandidate, holding->voiceIndex, holding->keyA);
    return holding;
  }
  const std::int32_t nearest = findNearestPlayingVoice(key);
  if (nearest >= 0) return &data()->voices[nearest];
  if (mAnalysis.oldest[1]) {
    mNotices.note(AM_VoiceNotice::kStealNoNearest);
    return mAnalysis.oldest[1];
  }
  if (mAnalysis.oldest[0]) {
    mNotices.note(AM_VoiceNotice::kFoundTriggered);
    return mAnalysis.oldest[0];
  }
  return nullptr;
}

// --- releasing ----------------------------------------------------------------------------

void AM_VoiceCircuit::releaseVoice(voiceData& v) {
  // The new stamp makes the age count from the release, not from the note-on. A counter that
  // stands at 0 leaves the old age in place.
  if (mAgeCounter != 0) v.age = mAgeCounter;
  ++mAgeCounter;
  // A voice that has not begun to play has nothing to fade and goes idle at once, with its next
  // event as far away as the type allows. A playing voice keeps its event time, so a caller that
  // needs a certain chunk sets it afterwards.
  if (v.playing == 0) {
    v.state = voiceData::idle;
    v.chunksTillNextEvent = 0x7FFFFFFF;
  } else {
    v.state = voiceData::scheduleFastRelease;
  }
}

// Expects the first voice of a cluster, because the members are found by counting up from its
// index.
void AM_VoiceCircuit::releaseCluster(voiceData& first) {
  Data* d = data();
  const std::int32_t stack = getStackSize();
  for (std::int32_t m = 0; m < stack && first.voiceIndex + m < mMaxVoices; ++m)
    releaseVoice(d->voices[first.voiceIndex + m]);
}

// Brings the number of clusters in states 0, 1, 3 and 4 down to the active count. With 8 active
// and 9 counted, one is released. dispatchNote calls this after scheduling, so the new note is
// already included.
void AM_VoiceCircuit::fastReleaseOldest(float key) {
  const std::int32_t active = getActiveClusterCount();
  if (active >= getMaxVoiceClusters()) return;
  analyseVoices();
  for (std::int32_t guard = 0; guard < kMaxVoices; ++guard) {
    const VoiceAnalysis& a = mAnalysis;
    // Slot 2 is left out because its candidate is already counted under its own state.
    if (a.count[0] + a.count[1] + a.count[3] + a.count[4] <= active) return;
    // Voices in states 4 and 3 go before the holding candidate, and playing voices follow only
    // when none of these exist.
    voiceData* victim = a.oldest[4] ? a.oldest[4] : a.oldest[3] ? a.oldest[3] : a.oldest[2];
    if (!victim && a.count[1] > 0) {
      const std::int32_t nearest = findNearestPlayingVoice(key);
      if (nearest >= 0) {
        victim = &data()->voices[nearest];
      } else {
        mNotices.note(AM_VoiceNotice::kNoDoublette);
        victim = a.oldest[1];
      }
    }
    if (!victim) victim = a.oldest[0];
    if (!victim) {
      mNotices.note(AM_VoiceNotice::kNoFastGateVoice);
      mNotices.note(AM_VoiceNotice::kNoReleaseCandidate);
      return;
    }
    releaseCluster(*victim);
    // The release changed the victim's state, so counts and pointers must be rebuilt before the
    // next round.
    analyseVoices();
  }
}

// --- the mono modes -----------------------------------------------------------------------

voiceData* AM_VoiceCircuit::findMonoVoice(std::int32_t channel) {
  // Finds the cluster on which a mono note continues, or null to keep the choice of
  // findVoiceToSteal. It depends on the analysis made after dispatchNote has cut the channel's
  // voices: the newest one in scheduleFastRelease is then the voice that was just sounding.
  Data* d = data();
  ChannelState& ch = mChannels[channel & 15];
  voiceData* newestFast = mAnalysis.newest[voiceData::scheduleFastRelease];
  if (mPlayMode == kLegato || mPlayMode == kDuo) {
    // Once recorded, the channel's legato voice is returned whatever its state, so successive
    // notes stay on one cluster.
    if (ch.legatoVoice >= 0 && ch.legatoVoice < mMaxVoices) return &d->voices[ch.legatoVoice];
    if (newestFast) {
      if (newestFast->legato) return newestFast;
      if (newestFast->channel == channel && newestFast->gate != 0 &&
          newestFast->note().velocity > 0 && newestFast->playing == 1) {
        // The whole stack is marked, since dispatchNote tests the flag voice by voice and would
        // otherwise drop pending members to idle.
        ch.legatoVoice = newestFast->voiceIndex;
        const std::int32_t stack = getStackSize();
        for (std::int32_t m = 0; m < stack && newestFast->voiceIndex + m < mMaxVoices; ++m)
          d->voices[newestFast->voiceIndex + m].legato = 1;
        return newestFast;
      }
    }
  }
  const Parameters* p = parameters();
  // Without a continuous envelope, mono mode starts the new note on another cluster while the old
  // one fades. With it, the note goes back to the channel's voice, or to the newest idle cluster,
  // which may be null.
  if (!p || PA::loadInt(&p->continuousEnv) == 0) return nullptr;
  if (newestFast && newestFast->channel == channel) return newestFast;
  return mAnalysis.newest[voiceData::idle];
}

// Returns the held note with the lowest or highest key and the number of records with exactly that
// key. It also cleans up: records whose key is out of range or no longer held get velocity 0,
// which marks them as empty. With "last" priority it returns null.
AM_VoiceCircuit::NoteHistoryRecord* AM_VoiceCircuit::findPriorityNote(std::int32_t channel,
                                                                      std::int32_t& count) {
  count = 0;
  if (mSeen.priority != kPriorityLowest && mSeen.priority != kPriorityHighest) return nullptr;
  const bool lowest = mSeen.priority == kPriorityLowest;
  ChannelState& ch = mChannels[channel & 15];
  NoteHistoryRecord* best = nullptr;
  for (std::int32_t i = 0; i < kHistorySize; ++i) {
    // Walks backwards from mHistoryIndex. The mask wraps -1 to the last slot, which requires
    // kHistorySize to be a power of two.
    NoteHistoryRecord& record = mHistory[(mHistoryIndex - i) & (kHistorySize - 1)];
    if (record.channel != channel || record.velocity <= 0.f) continue;
    const std::int32_t k = roundAllocationKey(record.key);
    if (k < 0 || k >= kKeys || ch.held[k] == 0) {
      record.velocity = 0.f;
      continue;
    }
    if (!best || (lowest ? record.key < best->key : record.key > best->key)) best = &record;
  }
  if (!best) return nullptr;
  for (const NoteHistoryRecord& record : mHistory)
    if (record.channel == channel && record.velocity > 0.f && record.key == best->key) ++count;
  return best;
}

bool AM_VoiceCircuit::findHeldRangeFromHistory(std::int32_t channel, std::int32_t& low,
                                               std::int32_t& high) {
  // Relies on the records alone and does not check the held counts. In mono and legato,
  // findPriorityNote has cleared stale records earlier in the same note-on. The start values 128
  // and 0 remain when nothing is found.
  low = 128;
  high = 0;
  bool found = false;
  for (const NoteHistoryRecord& record : mHistory) {
    if (record.channel != channel || record.velocity <= 0.f) continue;
    const std::int32_t k = roundAllocationKey(record.key);
    low = std::min(low, k);
    high = std::max(high, k);
    found = true;
  }
  return found;
}

bool AM_VoiceCircuit::findHeldRange(std::int32_t channel, std::int32_t& low, std::int32_t& high) {
  const ChannelState& ch = mChannels[channel & 15];
  low = 128;
  high = 0;
  for (std::int32_t k = 0; k < kKeys; ++k) {
    if (ch.held[k] == 0) continue;
    low = std::min(low, k);
    high = std::max(high, k);
  }
  // With no key held, low is still 128 and high 0, so the comparison fails. A single held key
  // gives the same value for both.
  return low <= high;
}

// Called when a key is let go in a mono mode. If that key was the one sounding or about to sound,
// a key still held is played again, and true tells dispatchNote to skip the release. Letting go of
// a key that was not sounding returns false and restarts nothing.
bool AM_VoiceCircuit::returnToHeldNote(std::int32_t channel, float key, std::int32_t time) {
  Data* d = data();
  const std::int32_t k = roundAllocationKey(key);
  const std::int32_t stack = getStackSize();
  const std::int32_t limit = clusterLimit();
  bool matched = false;
  std::int32_t soundA = k;
  std::int32_t soundB = k;
  for (std::int32_t v = 0; v < limit && !matched; v += stack) {
    const voiceData& voice = d->voices[v];
    if (voice.state != voiceData::noteOnPending && voice.state != voiceData::noteOn) continue;
    if (voice.note().channel != channel) continue;
    // Both keys of the matching voice are kept, so the history walk below can pass over the second
    // key as well as the released one.
    if (voice.keyA == soundA || voice.keyB == soundB) {
      soundA = voice.keyA;
      soundB = voice.keyB;
      matched = true;
    }
  }
  // A note scheduled but not yet started has its keys only in its note record, so those records
  // are searched too.
  for (std::int32_t v = 0; v < mMaxVoices && !matched; ++v) {
    const voiceData& voice = d->voices[v];
    if (voice.state != voiceData::noteOnPending || voice.note().channel != channel) continue;
    if (voice.note().keyA == k || voice.note().keyB == k) {
      soundA = voice.note().keyA;
      soundB = voice.note().keyB;
      matched = true;
    }
  }
  if (!matched) return false;

  auto restart = [&](NoteHistoryRecord& record) {
    // Key and velocity are copied first because the record is a reference into the history and is
    // removed before the note is sent again.
    const float heldKey = record.key;
    const float velocity = record.velocity;
    removeNoteRecord(record);
    handleMidiEvent(0, channel, heldKey, velocity, time, kOwnEventTag);
  };
  const ChannelState& ch = mChannels[channel & 15];
  if (mSeen.priority == kPriorityLowest || mSeen.priority == kPriorityHighest) {
    for (std::int32_t guard = 0; guard < kHistorySize; ++guard) {
      std::int32_t count = 0;
      NoteHistoryRecord* record = findPriorityNote(channel, count);
      if (!record) return false;
      if (heldCount(channel, record->key) > 0) {
        restart(*record);
        return true;
      }
      // Emptying the record makes the next findPriorityNote call move on to another one.
      record->velocity = 0.f;
    }
    return false;
  }
  // "Last" priority takes the first record on the way back whose key is still held. With 60 and 64
  // held and 67 released, 64 returns if its record is met first. Records of keys no longer held
  // are emptied on the way.
  for (std::int32_t i = 0; i < kHistorySize; ++i) {
    NoteHistoryRecord& record = mHistory[(mHistoryIndex - i) & (kHistorySize - 1)];
    if (record.channel != channel || record.velocity <= 0.f) continue;
    const std::int32_t rk = roundAllocationKey(record.key);
    if (rk == soundA || rk == soundB) continue;
    if (rk >= 0 && rk < kKeys && ch.held[rk] > 0) {
      restart(record);
      return true;
    }
    record.velocity = 0.f;
  }
  return false;
}

// --- dispatching a note -------------------------------------------------------------------

bool AM_VoiceCircuit::voicePlaysKey(const voiceData& v, std::int32_t channel,
                                    std::int32_t key) const {
  const voiceData::NoteRecord& note = v.note();
  // Tests the latest scheduled note, which may not have started yet, and accepts only the first
  // voice of a stack, so one cluster matches once.
  return note.channel == channel && note.stackMember == 0 && (note.keyA == key || note.keyB == key);
}

// Writes the event for one stack member; the voice starts when its chunk count runs out. The time
// is turned into units of 16 frames, so 100 becomes 6 and a negative time becomes 0.
void AM_VoiceCircuit::scheduleNoteOn(voiceData& v, std::int32_t channel, std::int32_t member,
                                     float keyA, float keyB, float velocity, std::int32_t time) {
  v.age = mAgeCounter++;
  v.delayedRelease = 0;
  v.wasReleasing = v.playing == 2 ? 1 : 0;
  v.state = voiceData::noteOnPending;
  v.chunksTillNextEvent = std::max(time, std::int32_t(0)) / 16;
  voiceData::NoteRecord& note = v.note();
  note.channel = channel;
  note.stackMember = member;
  // The rounded keys serve for matching note-offs, while the received ones keep their fraction:
  // 60.4 is stored as 60 and as 60.4.
  note.keyA = roundAllocationKey(keyA);
  note.keyB = roundAllocationKey(keyB);
  note.keyAReceived = keyA;
  note.keyBReceived = keyB;
  note.velocity = midiVelocity(velocity);
}

// A velocity of 0 or less is a note-off, which releases at most one cluster or brings back a held
// note. A note-on passes the priority test, cuts the channel's voices in the mono modes, picks a
// cluster, schedules it and finally trims the surplus.
void AM_VoiceCircuit::dispatchNote(std::int32_t channel, float key, float velocity,
                                   std::int32_t time, std::int32_t tag) {
  (void)tag;
  Data* d = data();
  if (!d) return;
  const std::int32_t k = roundAllocationKey(key);
  const std::int32_t stack = getStackSize();
  const std::int32_t limit = clusterLimit();
  const std::int32_t chunk = std::max(time, std::int32_t(0)) / 16;
  ChannelState& ch = mChannels[channel & 15];

  if (velocity <= 0.f) {
    // Compares clusters sounding the key with presses still held. Two sounding and one held
    // releases one cluster; one sounding and one held releases none.
    std::int32_t sounding = 0;
    for (std::int32_t v = 0; v < limit; v += stack) {
      const voiceData& voice = d->voices[v];
      if ((voice.state == voiceData::noteOnPending || voice.state == voiceData::noteOn) &&
          voicePlaysKey(voice, channel, k))
        ++sounding;
    }
    const std::int32_t held = (k >= 0 && k < kKeys) ? ch.held[k] : 0;
    if (sounding <= held && held > 0) return;  // another press still holds the key
    analyseVoices();
    if (isMonoMode() && returnToHeldNote(channel, key, time)) return;
    for (std::int32_t v = 0; v < limit; v += stack) {
      voiceData& voice = d->voices[v];
      // This voice is being cut to make way for the very note now let go. Clearing the velocity in
      // its record answers the note-off without releasing another voice.
      if (voice.state == voiceData::scheduleFastRelease && voice.note().velocity > 0 &&
          voicePlaysKey(voice, channel, k)) {
        voice.note().velocity = 0;
        return;
      }
    }
    voiceData* best = nullptr;
    for (std::int32_t v = 0; v < limit; v += stack) {
      voiceData& voice = d->voices[v];
      if (voice.state != voiceData::noteOnPending && voice.state != voiceData::noteOn) continue;
      if (!voicePlaysKey(voice, channel, k)) continue;
      // Among clusters on the same key the higher state number wins, then the older one, so
      // repeated presses end in the order they began.
      if (!best || voice.state > best->state ||
          (voice.state == best->state && voice.age < best->age))
        best = &voice;
    }
    if (best) {
      for (std::int32_t m = 0; m < stack && best->voiceIndex + m < mMaxVoices; ++m) {
        voiceData& voice = d->voices[best->voiceIndex + m];
        ++mAgeCounter;
        // The note has not started, and changing its state would lose it. The release is stored as
        // a delay after the start, at least 4 units: start 2 and release 10 give 8, start 2 and
        // release 3 give 4.
        if (voice.state == voiceData::noteOnPending) {
          voice.delayedRelease = 1;
          voice.releaseDelay = std::max(chunk - voice.chunksTillNextEvent, std::int32_t(4));
        } else {
          voice.age = mAgeCounter;
          voice.delayedRelease = 0;
          voice.releaseDelay = 0;
          voice.state = voiceData::noteOffPending;
          voice.note().velocity = 0;
          voice.chunksTillNextEvent = chunk;
        }
      }
    }
    analyseVoices();
    return;
  }

  // Note-on.
  if (mPlayMode == kMono || mPlayMode == kLegato) {
    std::int32_t count = 0;
    if (const NoteHistoryRecord* priority = findPriorityNote(channel, count)) {
      if (mSeen.priority == kPriorityHighest && key < priority->key) return;
      if (mSeen.priority == kPriorityLowest && key > priority->key) return;
    }
  }
  const Parameters* p = parameters();
  const bool continuous = p && PA::loadInt(&p->continuousEnv) != 0;
  const bool keepsLegato = mPlayMode == kLegato || mPlayMode == kDuo;
  if (isMonoMode()) {
    // Runs over single voices, not clusters, so that every stack member is handled.
    for (std::int32_t v = 0; v < mMaxVoices; ++v) {
      voiceData& voice = d->voices[v];
      if (voice.note().channel == channel && voice.state == voiceData::noteOnPending &&
          !voice.legato && !continuous) {
        // An earlier note that has not started yet is dropped, so two note-ons close together do
        // not both sound.
        voice.state = voiceData::idle;
        voice.playing = 0;
        voice.chunksTillNextEvent = 0x7FFFFFFA;
      }
      if ((voice.note().channel == channel || voice.state != voiceData::noteOnPending) &&
          voice.channel == channel) {
        if (voice.state == voiceData::scheduleFastRelease ||
            voice.state == voiceData::fastReleaseRunning) {
          // The voice is already on its way out; its next event is moved out of reach.
          voice.chunksTillNextEvent = 0x7FFFFFFB;
        } else if (voice.state != voiceData::idle) {
          releaseVoice(voice);
          voice.playing = 1;
          if (!keepsLegato) voice.legato = 0;
          // Set after releaseVoice, which may have written its own value, so that the old voice is
          // cut in the chunk where the new note begins.
          voice.chunksTillNextEvent = chunk;
        }
      }
    }
  }
  float keyA = key;
  float keyB = key;
  // With "lowest" or "highest" the voice plays the extreme key in the history, not necessarily the
  // one that arrived: records of 48 and 60 with "lowest" give 48.
  if (isMonoMode() && mSeen.priority != kPriorityLast) {
    std::int32_t low = 0;
    std::int32_t high = 0;
    if (findHeldRangeFromHistory(channel, low, high)) {
      keyA = keyB = float(mSeen.priority == kPriorityHighest ? high : low);
    }
  }
  // Must follow the mono pass above, because its analysis has to see the voices just cut.
  voiceData* chosen = findVoiceToSteal(float(k));
  if (mPlayMode == kPoly2) {
    // This mode prefers the voice let go most recently, falling back to the stolen one if none is
    // pending or released.
    if (voiceData* newest = mAnalysis.newest[voiceData::noteOffPending])
      chosen = newest;
    else if (voiceData* released = mAnalysis.newest[voiceData::released])
      chosen = released;
  }
  if (chosen && !keepsLegato) {
    for (std::int32_t m = 0; m < stack && chosen->voiceIndex + m < mMaxVoices; ++m)
      d->voices[chosen->voiceIndex + m].legato = 0;
  }
  if (isMonoMode()) {
    if (voiceData* mono = findMonoVoice(channel)) chosen = mono;
  }
  if (!chosen) return;  // no voice: the note is dropped
  const std::int32_t first = chosen->voiceIndex;
  for (std::int32_t m = 0; m < stack && first + m < mMaxVoices; ++m)
    scheduleNoteOn(d->voices[first + m], channel, m, keyA, keyB, velocity, time);
  fastReleaseOldest(float(k));
}

// Catches a voice whose key is up although no note-off reached it, and releases it the way
// dispatchNote would.
void AM_VoiceCircuit::checkVoiceKeyHeld(std::int32_t index) {
  Data* d = data();
  if (!d || index < 0 || index >= mMaxVoices) return;
  voiceData& v = d->voices[index];
  if (isMonoMode() || isPolyMode()) {
    const std::int32_t key = v.note().keyA;
    const bool held = key >= 0 && key < kKeys && d->heldCounts[key] != 0;
    // An event less than 65536 units away means something is already scheduled, and the voice is
    // left to it.
    if (v.playing == 0 || v.gate == 0 || held || v.chunksTillNextEvent < 0x10000) return;
    // The key was let go without a note-off reaching this voice.
    ++mAgeCounter;
    if (v.state != voiceData::noteOnPending) {
      v.age = mAgeCounter;
      v.delayedRelease = 0;
      v.state = voiceData::noteOffPending;
      v.note().velocity = 0;
      v.chunksTillNextEvent = 0;
    } else {
      v.delayedRelease = 1;
      // The test above let only counts of 0x10000 or more through, so the delay comes to 4 here.
      v.releaseDelay = std::max(-v.chunksTillNextEvent, std::int32_t(4));
    }
  } else if (mPlayMode == kArpeggiator) {
    // The arpeggiator's voices follow the scheduler, not the held keys: the release waits while
    // its sustain state is 1 or the key still counts as sounding.
    if (mScheduler.sustainState() == 1 || mScheduler.soundingCount(v.keyA) != 0) return;
    if (v.gate != 0) startNormalRelease(v, mRenderRecord);
  }
}

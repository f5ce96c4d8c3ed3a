#pragma once
// AM_VoiceNotices: the reports of the voice circuit and its note scheduler that arise on the
// audio thread (a stolen holding voice, a note-off the scheduler could not queue, a broken
// invariant of the voice list, ...).
//
// The audio thread does no I/O, so these reports are not written to the debug log where they
// arise: each one is counted, with the two numbers of its message (voice, key, mode, time...)
// from its latest occurrence. Code outside the audio thread writes the reports that arrived
// since its last call to the debug log with flushToLog, in the words of the message.
//
//   notices.note(AM_VoiceNotice::kHoldingCandidate, voice, key);    // [audio]
//   notices.count(AM_VoiceNotice::kHoldingCandidate);               // [any]
//   notices.flushToLog();                                           // [host]
//
// Thread: note [audio]; count, lastArgument and text [any]; flushToLog on one non-audio thread
// at a time [host]. Everything is lock-free and allocation-free.
#include <atomic>
#include <cstdint>

enum class AM_VoiceNotice : std::int32_t {
  kHoldingCandidate,           // "holding candidate: Voice %d, Note %d"
  kStealNoNearest,             // "ALERT! Voice To steal can't find nearest!"
  kFoundTriggered,             // "found triggered"
  kNoDoublette,                // "ALERT! Can't find doublette? (voiceForfastGateOff)"
  kNoFastGateVoice,            // "AM_VoiceCircuit::releaseOldest() can't find a voice to fastGate "
  kNoReleaseCandidate,         // "ALERT! void AM_VoiceCircuit::fastReleaseOldest() can't find ..."
  kFastReleaseWhileReleasing,  // state scheduleFastRelease while playing == 2
  kFastReleaseWhileSilent,     // state scheduleFastRelease while playing == 0
  kNoCurrentVoice,             // "somehow no current voice available"
  kNegativeEventTime,          // "Uh Oh, myVoiceData[ z ].chunksTillNextEvent < 0"
  kEmptyVoiceList,             // "no current Voice %d"
  kPlayingButIdle,             // "ALERT! Playing is 1 but voice %d is idle"
  kNeitherMonoNorPoly,         // "neither mono nor poly %d"
  kNoActivityStatus,           // "Oi, no activity status for ModBuffer %d"
  kSchedulerTimeBackwards,     // "note_scheduler::putEvent lastTimeSlice %d > inTimeStamp %d"
  kSchedulerPlaySlower,        // "You have to play slower for me!"
  kSchedulerCircularEvents,    // "circular queue - tweak for thread safety"
  kSchedulerCircularHeld,      // "circular, again! -"
  kCount
};

class AM_VoiceNotices {
 public:
  static constexpr std::int32_t kKinds = std::int32_t(AM_VoiceNotice::kCount);

  // [audio] Counts one occurrence and keeps its numbers.
  void note(AM_VoiceNotice kind, std::int32_t first = 0, std::int32_t second = 0);
  // [any] Occurrences since construction.
  std::uint32_t count(AM_VoiceNotice kind) const;
  // [any] The first or second number of the latest occurrence.
  std::int32_t lastArgument(AM_VoiceNotice kind, std::int32_t which) const;
  // [any] The message text of a kind (a format with up to two "%d").
  static const char* text(AM_VoiceNotice kind);
  // [host] Writes one log line per kind that occurred since the previous flush: the message with
  // the latest numbers, and how often it occurred when more than once. Answers the lines written.
  std::int32_t flushToLog();

 private:
  std::atomic<std::uint32_t> mCounts[kKinds] = {};
  std::atomic<std::int32_t> mFirst[kKinds] = {};
  std::atomic<std::int32_t> mSecond[kKinds] = {};
  std::uint32_t mFlushed[kKinds] = {};  // counts already written by flushToLog
};

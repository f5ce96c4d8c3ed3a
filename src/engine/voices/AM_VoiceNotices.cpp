/*
 * Counts reports per kind on the audio thread and turns them into log lines later on another
 * thread. A report leaves its two numbers and a raised count; flushToLog compares that count with
 * the one it last wrote and prints only kinds that moved. Kinds outside the table are ignored on
 * every path.
 */
#include "AM_VoiceNotices.h"

#include "AM_DebugLog.h"

namespace {

// Indexed by the enum value, so the order must match AM_VoiceNotice. Split entries rely on
// adjacent literals joining; a comma between the halves would shift every later text.
constexpr const char* kTexts[AM_VoiceNotices::kKinds] = {
    "holding candidate: Voice %d, Note %d",
    "ALERT! Voice To steal can't find nearest!",
    "found triggered",
    "ALERT! Can't find doublette? (voiceForfastGateOff)",
    "AM_VoiceCircuit::releaseOldest() can't find a voice to fastGate ",
    "ALERT! void AM_VoiceCircuit::fastReleaseOldest() can't find release candidate",
    "ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while myVoiceData[ "
    "voice ].playing == 2",
    "ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while myVoiceData[ "
    "voice ].playing == 0",
    "Assert failed at AudioModulesFrame\\AM_VoiceCircuit line 3656: \"somehow no current voice "
    "available\"",
    "Assert failed at AudioModulesFrame\\AM_VoiceCircuit line 3672: \"Uh Oh, myVoiceData[ z "
    "].chunksTillNextEvent < 0\"",
    "no current Voice %d",
    "ALERT! Playing is 1 but voice %d is idle",
    "neither mono nor poly %d",
    "Oi, no activity status for ModBuffer %d",
    "note_scheduler::putEvent lastTimeSlice %d > inTimeStamp %d",
    "You have to play slower for me!",
    "circular queue - tweak for thread safety",
    "circular, again! -",
};

std::int32_t indexOf(AM_VoiceNotice kind) {
  const auto k = std::int32_t(kind);
  return k >= 0 && k < AM_VoiceNotices::kKinds ? k : -1;
}

}  // namespace

void AM_VoiceNotices::note(AM_VoiceNotice kind, std::int32_t first, std::int32_t second) {
  const std::int32_t k = indexOf(kind);
  if (k < 0) return;
  // The numbers go in before the count: the release increment pairs with the acquire load in
  // flushToLog, so a reader that sees the new count also sees numbers at least that recent.
  mFirst[k].store(first, std::memory_order_relaxed);
  mSecond[k].store(second, std::memory_order_relaxed);
  mCounts[k].fetch_add(1, std::memory_order_release);
}

std::uint32_t AM_VoiceNotices::count(AM_VoiceNotice kind) const {
  const std::int32_t k = indexOf(kind);
  return k < 0 ? 0u : mCounts[k].load(std::memory_order_acquire);
}

std::int32_t AM_VoiceNotices::lastArgument(AM_VoiceNotice kind, std::int32_t which) const {
  const std::int32_t k = indexOf(kind);
  if (k < 0) return 0;
  return (which == 0 ? mFirst[k] : mSecond[k]).load(std::memory_order_relaxed);
}

const char* AM_VoiceNotices::text(AM_VoiceNotice kind) {
  const std::int32_t k = indexOf(kind);
  return k < 0 ? "" : kTexts[k];
}

std::int32_t AM_VoiceNotices::flushToLog() {
  std::int32_t lines = 0;
  for (std::int32_t k = 0; k < kKinds; ++k) {
    const std::uint32_t total = mCounts[k].load(std::memory_order_acquire);
    // Unsigned subtraction survives a wrapped counter: total 2 with 4294967295 flushed gives 3.
    const std::uint32_t fresh = total - mFlushed[k];
    if (fresh == 0) continue;
    mFlushed[k] = total;
    // A new text must fit here with its numbers expanded, up to 11 characters each.
    char message[256];
    AM_STD::sprintf(message, kTexts[k], mFirst[k].load(std::memory_order_relaxed),
                    mSecond[k].load(std::memory_order_relaxed));
    if (fresh > 1)
      AM_STD::debugPrintf("%s (%u times)", message, fresh);
    else
      AM_STD::debugPrintf("%s", message);
    ++lines;
  }
  return lines;
}

/*
 * Feeds key, value and time triples to note_scheduler::putEvent, where a value of 0 is a note-off,
 * and inspects the resulting event list, held counts and notices. Events live in linked nodes from
 * a limited pool, so several tests fill it with 64 note-ons to see what gives way. The helpers
 * walk the list from eventHead() and match nodes by key and value.
 */
#include <gtest/gtest.h>

#include "AM_VoiceNotices.h"
#include "note_scheduler.h"

namespace note_scheduler_test_cpp {
namespace {

namespace {

std::int32_t countKey(const note_scheduler& s, std::int32_t key, std::int32_t value) {
  std::int32_t n = 0;
  // The walk passes emptied nodes too, since they stay linked; matching key and value together
  // tells a note-on from the note-off of the same key.
  for (const note_scheduler::Node* node = s.eventHead(); node; node = node->next)
    if (node->key == key && node->value == value) ++n;
  return n;
}

const note_scheduler::Node* findNode(const note_scheduler& s, std::int32_t key,
                                     std::int32_t value) {
  // The first match in list order is returned, or null when there is none, so tests assert on the
  // pointer before reading its time.
  for (const note_scheduler::Node* node = s.eventHead(); node; node = node->next)
    if (node->key == key && node->value == value) return node;
  return nullptr;
}

}  // namespace

TEST(NoteScheduler, QueuesNoteOnsUntilTheEventPoolIsFull) {
  AM_VoiceNotices notices;
  note_scheduler scheduler(&notices);
  for (std::int32_t i = 0; i < 64; ++i) scheduler.putEvent(i, 100, std::uint32_t(i));
  EXPECT_EQ(scheduler.queuedEventCount(), 64);
  scheduler.putEvent(100, 90, 64);
  EXPECT_EQ(scheduler.queuedEventCount(), 64);
  EXPECT_EQ(countKey(scheduler, 100, 90), 0) << "the 65th note-on is dropped";
  EXPECT_EQ(scheduler.heldCount(100), 1) << "but counted as held";
  EXPECT_EQ(notices.count(AM_VoiceNotice::kSchedulerPlaySlower), 0u);
}

TEST(NoteScheduler, ANoteLastsAtLeast128TimeUnits) {
  note_scheduler scheduler;
  scheduler.putEvent(60, 100, 1000);
  // The note-off comes 10 units after the note-on, too early, so it is moved to 1000 + 128 = 1128.
  scheduler.putEvent(60, 0, 1010);
  const note_scheduler::Node* off = findNode(scheduler, 60, 0);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->time, 1000u + 128u);
  // A later note-off keeps its own time.
  scheduler.putEvent(62, 100, 2000);
  // 2500 is past the earliest end of 2000 + 128 = 2128, so nothing is moved.
  scheduler.putEvent(62, 0, 2500);
  ASSERT_NE(findNode(scheduler, 62, 0), nullptr);
  EXPECT_EQ(findNode(scheduler, 62, 0)->time, 2500u);
  // The key no longer counts as held although its note-off is still waiting in the queue.
  EXPECT_EQ(scheduler.heldCount(60), 0);
}

TEST(NoteScheduler, TimeStampsThatGoBackwardsAreReportedAndAccepted) {
  AM_VoiceNotices notices;
  note_scheduler scheduler(&notices);
  scheduler.putEvent(60, 100, 500);
  scheduler.putEvent(61, 100, 200);
  EXPECT_EQ(notices.count(AM_VoiceNotice::kSchedulerTimeBackwards), 1u);
  // The notice carries the previous time first and the new, earlier one second.
  EXPECT_EQ(notices.lastArgument(AM_VoiceNotice::kSchedulerTimeBackwards, 0), 500);
  EXPECT_EQ(notices.lastArgument(AM_VoiceNotice::kSchedulerTimeBackwards, 1), 200);
  // The earlier time becomes the new reference; it is not raised to 500.
  EXPECT_EQ(scheduler.lastTimeSlice(), 200u);
  ASSERT_NE(findNode(scheduler, 61, 100), nullptr);
  EXPECT_EQ(findNode(scheduler, 61, 100)->time, 200u);
}

TEST(NoteScheduler, NoteOffsOfUnknownKeysAreNotQueued) {
  AM_VoiceNotices notices;
  note_scheduler scheduler(&notices);
  // Key 70 was not pressed before, so there is no note to end and the event takes no node.
  scheduler.putEvent(70, 0, 10);
  EXPECT_EQ(scheduler.queuedEventCount(), 0);
  EXPECT_EQ(notices.count(AM_VoiceNotice::kSchedulerPlaySlower), 0u);
}

TEST(NoteScheduler, AFullQueueCancelsTheNoteANoteOffWouldEnd) {
  AM_VoiceNotices notices;
  note_scheduler scheduler(&notices);
  // Keys run from 1 to 64 here, so key 5 has a pending note-on and no node is free for its
  // note-off.
  for (std::int32_t i = 0; i < 64; ++i) scheduler.putEvent(i + 1, 100, std::uint32_t(i));
  scheduler.putEvent(5, 0, 1000);
  EXPECT_EQ(countKey(scheduler, 5, 100), 0) << "the pending note-on is emptied";
  EXPECT_EQ(countKey(scheduler, 5, 0), 0);
  // One of the 64 nodes was emptied and nothing took its place: the note is dropped whole instead
  // of being left sounding without an end.
  EXPECT_EQ(scheduler.queuedEventCount(), 63);
}

TEST(NoteScheduler, ResetEmptiesEveryNodeAndClearsTheCounts) {
  AM_VoiceNotices notices;
  note_scheduler scheduler(&notices);
  scheduler.putEvent(60, 100, 10);
  scheduler.putEvent(61, 100, 20);
  scheduler.setSustainState(1);
  scheduler.reset();
  EXPECT_EQ(scheduler.queuedEventCount(), 0);
  EXPECT_EQ(scheduler.heldCount(60), 0);
  EXPECT_EQ(scheduler.sustainState(), 0);
  EXPECT_EQ(scheduler.lastTimeSlice(), 20u) << "the last time slice survives a reset";
  std::int32_t events = 0;
  for (const note_scheduler::Node* n = scheduler.eventHead(); n; n = n->next) {
    // Reset empties nodes in place rather than unlinking them, so the walk still meets each one.
    EXPECT_TRUE(n->isEmpty());
    ++events;
  }
  std::int32_t held = 0;
  for (const note_scheduler::Node* n = scheduler.heldHead(); n; n = n->next) ++held;
  // Full counts on both lists show that no node was lost from the chains; the two notices below
  // would report a chain that loops.
  EXPECT_EQ(events, note_scheduler::kEventNodes);
  EXPECT_EQ(held, note_scheduler::kHeldNodes);
  EXPECT_EQ(notices.count(AM_VoiceNotice::kSchedulerCircularEvents), 0u);
  EXPECT_EQ(notices.count(AM_VoiceNotice::kSchedulerCircularHeld), 0u);
}

}  // namespace
}  // namespace note_scheduler_test_cpp

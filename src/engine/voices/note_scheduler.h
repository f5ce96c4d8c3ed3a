#pragma once
// note_scheduler: the event queue of the voice circuit's arpeggiator play mode. Instead of
// allocating voices, the circuit queues each note-on and note-off with its time stamp here, for
// an arpeggiator to play them out later. The circuit also resets the queue on every change of
// its play settings, tells it the sustain pedal's state, and reads its per-key counts.
//
// Two fixed pools of nodes, each threaded on a doubly linked list: 128 nodes of held notes and
// 64 nodes of queued events. Nodes are made once at construction; queueing never allocates and
// every operation is a bounded walk over at most 128 + 64 nodes.
//
//   note_scheduler scheduler(&notices);
//   scheduler.putEvent(60, 100, time);   // note-on of key 60 at a time stamp
//   scheduler.putEvent(60, 0, time2);    // its note-off (lasting at least 128 time units)
//   scheduler.reset();
//
// No module of this system consumes the queue, so the held list stays empty; the consumer's
// cursor and working state are kept, zeroed at every reset, for one that may come.
//
// Units: time stamps in frames (unsigned 32-bit), keys 0 to 127, velocities 0 to 127.
//
// Thread: [audio] for everything after construction. The busy flag marks a running putEvent
// for a consumer on another thread. Reports go to the voice notices (AM_VoiceNotices.h).
#include <atomic>
#include <cstdint>

#include "AM_VoiceNotices.h"

class note_scheduler {
 public:
  static constexpr std::int32_t kHeldNodes = 128;
  static constexpr std::int32_t kEventNodes = 64;
  static constexpr std::int32_t kDefaultCapacity = 24;
  // A queued note lasts at least this many time units.
  static constexpr std::uint32_t kMinimumNoteLength = 128;

  struct Node {
    std::int32_t key = -1;   // -1: empty
    std::int32_t value = 0;  // velocity of a note-on, 0 for a note-off
    std::uint32_t time = 0xFFFFFFFFu;
    std::uint32_t flag = 0xFFFFFFFFu;  // 0xFFFFFFFF valid; 0 to be emptied at the next putEvent
    Node* next = nullptr;
    Node* previous = nullptr;

    bool isEmpty() const { return key < 0; }
    void empty() {
      key = -1;
      value = 0;
      time = 0xFFFFFFFFu;
      flag = 0xFFFFFFFFu;
    }
  };

  // The consumer's place in the lists.
  struct Cursor {
    std::int32_t index = -1;
    std::int32_t step = 0;
    std::int64_t time = -1;
    Node* node = nullptr;
    std::int64_t position = 0;
  };

  // notices may be null (reports are then dropped).
  explicit note_scheduler(AM_VoiceNotices* notices = nullptr);
  note_scheduler(const note_scheduler&) = delete;
  note_scheduler& operator=(const note_scheduler&) = delete;

  // Empties every node, relinks both lists in pool order, clears the consumer's state, the
  // time offset, the sustain state and the per-key counts. lastTimeSlice stays.
  void reset();
  // Queues a note-on (velocity not 0) or note-off (velocity 0); see the class comment.
  void putEvent(std::int32_t key, std::int32_t velocity, std::uint32_t inTimeStamp);

  std::int32_t capacity() const { return mCapacity; }
  void setCapacity(std::int32_t capacity) { mCapacity = capacity; }
  std::int32_t arpeggiatorFlag() const { return mArpeggiator; }
  void setArpeggiatorFlag(std::int32_t flag) { mArpeggiator = flag; }
  // 0 after a reset, 1 pedal down, 2 pedal up.
  std::int32_t sustainState() const { return mSustain; }
  void setSustainState(std::int32_t state) { mSustain = state; }
  std::uint8_t soundingCount(std::int32_t key) const { return mSounding[key & 127]; }
  std::uint8_t heldCount(std::int32_t key) const { return mHeld[key & 127]; }
  std::uint32_t lastTimeSlice() const { return mLastTimeSlice; }
  std::int32_t timeOffset() const { return mTimeOffset; }
  bool isBusy() const { return mBusy.load(std::memory_order_acquire) != 0; }

  // The lists, for a consumer and for tests.
  Node* eventHead() const { return mEventHead; }
  Node* heldHead() const { return mHeldHead; }
  Node* eventTail() const { return mEventTail; }
  Node* heldTail() const { return mHeldTail; }
  // Nodes of the event list that hold something.
  std::int32_t queuedEventCount() const;

 private:
  static void linkPool(Node* pool, std::int32_t count, Node*& head, Node*& tail);
  // Sets the tail by walking from the head; answers the nodes counted.
  static std::int32_t walkToTail(Node* head, Node*& tail, std::int32_t limit);
  void moveToHeldHead(Node* node);
  void report(AM_VoiceNotice kind, std::int32_t first = 0, std::int32_t second = 0);

  std::int32_t mCapacity = kDefaultCapacity;
  std::int32_t mArpeggiator = 0;
  Node* mHeldHead = nullptr;
  Node* mHeldTail = nullptr;
  Node* mEventHead = nullptr;
  Node* mEventTail = nullptr;
  Node mHeldPool[kHeldNodes];
  Node mEventPool[kEventNodes];
  Cursor mCursor;
  std::uint8_t mWorkA[96] = {};
  std::int32_t mWorkIndex = 0;
  std::uint8_t mWorkB[96] = {};
  std::atomic<std::int32_t> mBusy{0};
  std::int32_t mTimeOffset = 0;
  std::int32_t mConsumerSlots[24] = {};
  std::int32_t mSustain = 0;
  std::uint8_t mSounding[128] = {};
  std::uint8_t mSpare[128] = {};
  std::uint8_t mHeld[128] = {};
  std::uint32_t mLastTimeSlice = 0;
  AM_VoiceNotices* mNotices = nullptr;
};

/*
 * Queues note-ons and note-offs in a fixed pool of event nodes and keeps each note-off consistent
 * with the note it ends. The event list stays in pool order, not time order, so putEvent walks it
 * and compares time stamps. A note-off first looks for a held note to end directly, and otherwise
 * is queued if a note-on is left for it. The pools must be linked before reset, which walks both
 * lists from their heads.
 */
#include "note_scheduler.h"

note_scheduler::note_scheduler(AM_VoiceNotices* notices) : mNotices(notices) {
  linkPool(mHeldPool, kHeldNodes, mHeldHead, mHeldTail);
  linkPool(mEventPool, kEventNodes, mEventHead, mEventTail);
  reset();
}

void note_scheduler::linkPool(Node* pool, std::int32_t count, Node*& head, Node*& tail) {
  for (std::int32_t i = 0; i < count; ++i) {
    pool[i].previous = i > 0 ? &pool[i - 1] : nullptr;
    pool[i].next = i + 1 < count ? &pool[i + 1] : nullptr;
  }
  head = &pool[0];
  tail = &pool[count - 1];
}

// Gives limit + 1 for a circular list: with 64 nodes, a 65th step can only revisit one. Cutting
// the link there ends the circle, so later walks terminate.
std::int32_t note_scheduler::walkToTail(Node* head, Node*& tail, std::int32_t limit) {
  std::int32_t n = 0;
  Node* node = head;
  tail = head;
  // One step beyond the pool is enough to see that the list runs in a circle.
  while (node && n <= limit) {
    tail = node;
    ++n;
    node = node->next;
  }
  if (node) tail->next = nullptr;
  return n;
}

void note_scheduler::report(AM_VoiceNotice kind, std::int32_t first, std::int32_t second) {
  if (mNotices) mNotices->note(kind, first, second);
}

void note_scheduler::reset() {
  mCursor = Cursor{};
  for (auto& b : mWorkA) b = 0;
  mWorkIndex = 0;
  for (auto& b : mWorkB) b = 0;
  mTimeOffset = 0;
  for (auto& node : mHeldPool) node.empty();
  for (auto& node : mEventPool) node.empty();
  // Emptying a node leaves its links alone, so only the outer ends are closed here before the
  // walks find the tails again.
  if (mHeldHead) mHeldHead->previous = nullptr;
  if (mEventHead) mEventHead->previous = nullptr;
  if (mHeldTail) mHeldTail->next = nullptr;
  if (mEventTail) mEventTail->next = nullptr;
  if (walkToTail(mEventHead, mEventTail, kEventNodes) > kEventNodes)
    report(AM_VoiceNotice::kSchedulerCircularEvents);
  if (walkToTail(mHeldHead, mHeldTail, kHeldNodes) > kHeldNodes)
    report(AM_VoiceNotice::kSchedulerCircularHeld);
  for (auto& slot : mConsumerSlots) slot = -1;
  mSustain = 0;
  for (std::int32_t k = 0; k < 128; ++k) {
    mSounding[k] = 0;
    mSpare[k] = 0;
    mHeld[k] = 0;
  }
}

std::int32_t note_scheduler::queuedEventCount() const {
  std::int32_t n = 0;
  std::int32_t steps = 0;
  for (const Node* node = mEventHead; node && steps < kEventNodes; node = node->next, ++steps)
    if (!node->isEmpty()) ++n;
  return n;
}

// Unlinks the node before relinking it, and moves the tail back when the node was last.
void note_scheduler::moveToHeldHead(Node* node) {
  if (node == mHeldHead) return;
  if (node->previous) node->previous->next = node->next;
  if (node->next) node->next->previous = node->previous;
  if (node == mHeldTail) mHeldTail = node->previous;
  node->previous = nullptr;
  node->next = mHeldHead;
  if (mHeldHead) mHeldHead->previous = node;
  mHeldHead = node;
}

void note_scheduler::putEvent(std::int32_t key, std::int32_t velocity, std::uint32_t inTimeStamp) {
  if (inTimeStamp < mLastTimeSlice)
    report(AM_VoiceNotice::kSchedulerTimeBackwards, std::int32_t(mLastTimeSlice),
           std::int32_t(inTimeStamp));
  mLastTimeSlice = inTimeStamp;
  std::uint32_t t = inTimeStamp + std::uint32_t(mTimeOffset);
  // Each exit below must clear this again, or isBusy() would stay true.
  mBusy.store(1, std::memory_order_release);
  const std::int32_t slot = key & 127;

  Node* freeNode = nullptr;
  // Nodes flagged 0 are reclaimed first, so this same call can use them. The last empty node in
  // the pool wins.
  for (Node& node : mEventPool) {
    if (node.flag == 0) node.empty();
    if (node.isEmpty()) freeNode = &node;
  }

  if (velocity != 0) {
    // Stops at 255 because the 8-bit count would wrap to 0.
    if (mHeld[slot] < 255) ++mHeld[slot];
    if (freeNode) {
      freeNode->key = key;
      freeNode->value = velocity;
      freeNode->time = t;
      freeNode->flag = 0xFFFFFFFFu;
    }
    mBusy.store(0, std::memory_order_release);
    return;
  }

  if (mHeld[slot] > 0) --mHeld[slot];

  std::int32_t inHeld = 0;
  Node* heldMatch = nullptr;
  std::int32_t steps = 0;
  for (Node* node = mHeldHead; node && steps < kHeldNodes; node = node->next, ++steps) {
    if (node->key != key) continue;
    ++inHeld;
    if (!heldMatch && node->flag == 0xFFFFFFFFu) heldMatch = node;
  }

  // Starts at 1 to count the note-off being put. Only events up to t enter the balance, and
  // pendingOn becomes the latest such note-on of this key.
  std::int32_t offs = 1;
  std::int32_t ons = 0;
  bool inEvents = false;
  Node* pendingOn = nullptr;
  Node* firstOn = nullptr;
  steps = 0;
  for (Node* node = mEventHead; node && steps < kEventNodes; node = node->next, ++steps) {
    if (!node->isEmpty() && node->value != 0 && !firstOn) firstOn = node;
    if (node->key != key) continue;
    inEvents = true;
    if (node->time > t) continue;
    if (node->value == 0) {
      ++offs;
    } else {
      ++ons;
      if (!pendingOn || node->time > pendingOn->time) pendingOn = node;
    }
  }

  // The difference can't underflow, since pendingOn is never later than t. A note-on at 1000 with
  // its note-off at 1050 moves the note-off to 1128.
  if (pendingOn && t - pendingOn->time < kMinimumNoteLength)
    t = pendingOn->time + kMinimumNoteLength;

  // A held note ends at once: its node is emptied and goes to the front of the list, and no
  // note-off is queued.
  if (heldMatch) {
    heldMatch->empty();
    moveToHeldHead(heldMatch);
    if (mSounding[slot] > 0) --mSounding[slot];
    mBusy.store(0, std::memory_order_release);
    return;
  }

  // Drops a note-off with no note left to end. After an on at 1000 and an off at 1128, another off
  // at 1200 gives offs 2 against ons 1 and is not queued.
  if (offs <= ons + inHeld && (inEvents || inHeld > 0)) {
    // With the queue full the note-off cancels the note it would end, or else takes the place
    // of the first queued note-on of the list.
    Node* target = freeNode ? freeNode : (pendingOn ? nullptr : firstOn);
    if (target) {
      target->key = key;
      target->value = 0;
      target->time = t;
      target->flag = 0xFFFFFFFFu;
    } else if (pendingOn) {
      pendingOn->empty();
    } else {
      report(AM_VoiceNotice::kSchedulerPlaySlower);
    }
  }
  mBusy.store(0, std::memory_order_release);
}

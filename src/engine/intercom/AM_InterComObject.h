#pragma once
// AM_InterComObject: the InterCom module "iCom" of an engine, through which the editor and the
// engine of one plug-in instance exchange named text messages of the form
//
//   \@addressee,addressee\#subject\+body
//
// Addressees are class groups of objects ("AudioMan", "AudioObject", ..., "ViewSceneObject":
// row i is message-mask bit 1 << i), modules by their short id ("ENV1"), the audio preferences
// ("Preferences") or, on the editor side, named controls. Names keep at most 31 characters, the
// subject 31, and at most 8 addressees are read; longer input is cut.
//
// Its three parameters are the editor's way in:
//  - "iMSG" (text): setting it delivers an editor message at once, on the setter's thread:
//    class groups get one code-8 broadcast through the engine's object host (receivers read
//    subject and body through AM_TextCommandSource), named modules their receiveInterCom, and
//    "Preferences" the engine's AM_PreferencesAudio::receiveCom.
//  - "iMSGt" (text): reading it takes the next engine message out of the ring.
//  - "MSGqd" (meter): the number of engine messages waiting.
// Engine code posts with postMessage (through AM_AudioMan::messageToInterCom); the editor drains
// the ring on its timer: it holds ringLock() while it reads "MSGqd" and that many "iMSGt".
//
// The ring holds `capacity` slots of `messageSize` bytes (64 x 512); at most capacity - 1
// messages wait, a further one drops the oldest ("Too many messages queued").
//
// Concurrency: one process-wide lock guards the rings of all instances (ringLock(); recursive,
// so that a receiver may post while the editor drains on the same thread). postMessage takes
// it. The audio thread never waits for it: postMessageFromAudio writes into a small lock-free
// hand-off (one producer: the engine's audio thread) and moves it into the ring only when a
// try-lock succeeds; otherwise the next operation that holds the lock (a post, a read of
// "iMSGt", flushPending from the engine's timer) moves it. A text handed out by "iMSGt" stays
// valid while the caller holds ringLock().
//
// Units: capacity in messages, message size in bytes (terminator included).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "AM_AudioObject.h"

// A parsed InterCom message.
struct InterComMessage {
  static constexpr std::int32_t kMaxAddressees = 8;
  static constexpr std::int32_t kNameSize = 32;  // names and subject: at most 31 characters

  char addressees[kMaxAddressees][kNameSize] = {};
  std::int32_t addresseeCount = 0;
  char subject[kNameSize] = {};
  std::string body;
};

// The class groups in message-mask bit order.
inline constexpr std::int32_t kInterComClassGroupCount = 16;
extern const char* const InterComClassGroups[kInterComClassGroupCount];

class AM_InterComObject : public AM_AudioObject, public AM_TextCommandSource {
 public:
  static constexpr std::int32_t kDefaultCapacity = 64;
  static constexpr std::int32_t kDefaultMessageSize = 512;
  // Messages the audio thread can hand off while the ring lock is taken.
  static constexpr std::int32_t kPendingSlots = 8;
  // Local parameter indices.
  enum : std::int32_t { kMessageIn = 0, kMessageOut = 1, kQueued = 2 };

  // "iCom", three parameters, no channels, mask bits 0x108 added; the ring is allocated here.
  // Capacities below 2 and message sizes below 16 are raised to those.
  explicit AM_InterComObject(AM_AudioMan* engine, std::int32_t capacity = kDefaultCapacity,
                             std::int32_t messageSize = kDefaultMessageSize);
  // Frees the ring; waiting messages are dropped.
  ~AM_InterComObject() override;

  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
  // [any] The records with the run-time maxima (message size - 1, capacity).
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  // [any] "MSGqd": the queued count; the others have no value location.
  void* getParameterPointer(std::int32_t localIndex) override;
  // [editor] "iMSGt": takes the next message (under the ring lock) and answers its text, or null
  // when none waits. Other indices: null.
  void* getParameterData(std::int32_t localIndex) override;
  // [editor] "iMSG": parses the text (at most size bytes, up to a NUL) and delivers it. Other
  // indices are ignored.
  void setParameterComplex(std::int32_t localIndex, const void* data, std::int32_t size) override;

  // [editor] Subject and body of the message being delivered; null outside a delivery.
  virtual const char* getSubject() const { return mSubject; }
  virtual const char* getBody() const { return mBody; }
  // [any but audio] Formats "\@addressees\#subject\+body" (cut to the message size) into the
  // ring under the ring lock. Null texts count as empty.
  virtual void postMessage(const char* addressees, const char* subject, const char* body);
  // [audio] The same without ever waiting: false when the hand-off is full and the message was
  // dropped (counted and logged by the next post from another thread).
  bool postMessageFromAudio(const char* addressees, const char* subject, const char* body);
  // [any but audio] Moves messages the audio thread handed off into the ring.
  void flushPending();

  const char* commandSubject() const override { return mSubject; }
  const char* commandBody() const override { return mBody; }

  // [any] Messages waiting in the ring (not counting the hand-off).
  std::int32_t queuedCount() const;
  std::int32_t capacity() const { return mCapacity; }
  std::int32_t messageSize() const { return mMessageSize; }

  // The process-wide lock of every ring.
  static std::recursive_mutex& ringLock();
  // [any] Reads a message by the grammar, at most maxLength bytes and up to a NUL; never fails:
  // missing markers leave fields empty.
  static void parseMessage(const char* text, std::size_t maxLength, InterComMessage& message);
  // [any] The mask bit of a class group name, 0 when the name is none.
  static std::uint32_t classGroupBit(const char* name);

 private:
  // Callers hold the ring lock.
  char* slot(std::int32_t index) const;
  // Advances the write index to the next slot, dropping the oldest message when the ring is
  // full, and answers the slot; countLocked then counts the message in (or the overflow).
  char* claimSlotLocked(bool& full);
  void countLocked(bool full, bool mayLog);
  void foldPendingLocked(bool mayLog);
  void reportDeferredLocked();
  void deliver(const InterComMessage& message);

  float mQueued = 0.f;  // "MSGqd"; written under the ring lock, read by the parameter manager
  std::int32_t mQueuedCount = 0;
  std::int32_t mReadIndex = 0;
  std::int32_t mWriteIndex = 0;
  std::int32_t mCapacity;
  std::int32_t mMessageSize;
  char* mRing = nullptr;  // tracked, capacity x message size
  const char* mSubject = nullptr;
  const char* mBody = nullptr;

  // The audio thread's hand-off: a single-producer ring of kPendingSlots messages.
  char* mPending = nullptr;                    // tracked, kPendingSlots x message size
  std::atomic<std::uint32_t> mPendingHead{0};  // written by the audio thread
  std::atomic<std::uint32_t> mPendingTail{0};  // written under the ring lock
  std::atomic<std::int32_t> mPendingDropped{0};
  std::int32_t mOverflowsUnlogged = 0;  // under the ring lock
};

/*
 * Carries text messages of the form "\@addressees\#subject\+body" out of and into the engine.
 * Outgoing ones wait in a ring, guarded by one lock, until getParameterData takes them oldest
 * first; the audio thread writes to a lock-free hand-off instead, which is folded into the ring
 * whenever a call holds the lock. Incoming text arrives through setParameterComplex, is split by
 * parseMessage and goes from deliver to class groups, single modules or the preferences without
 * touching the ring.
 */
#include "AM_InterComObject.h"

#include <algorithm>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_ParameterAccess.h"
#include "AM_PreferencesAudio.h"

namespace PA = AM_ParameterAccess;

// The position in this list is the group's bit in the message mask (see classGroupBit), so
// reordering or inserting names changes who receives a message.
const char* const InterComClassGroups[kInterComClassGroupCount] = {
    "AudioMan",       "AudioObject", "AudioCircuit", "AudioMetaProcess",
    "AudioModulator", "AudioMixer",  "AudioEffect",  "AudioProxy",
    "ViewMan",        "ViewObject",  "ViewControl",  "ViewGraphic",
    "ViewColour",     "ViewSurface", "ViewFilter",   "ViewSceneObject"};

namespace {

constexpr std::uint32_t kInterComMaskBits = 0x108;
constexpr std::uint32_t kMessageInFlags = 0x8001180;
constexpr std::uint32_t kMessageOutFlags = 0x8000180;
// parseMessage looks for these same three markers, so the two must change together.
constexpr const char* kMessageFormat = "\\@%s\\#%s\\+%s";

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// The capacity is at least 2 because the ring counts as full with one slot still unused: a
// capacity of 2 holds one waiting message. The message size includes the terminator.
AM_InterComObject::AM_InterComObject(AM_AudioMan* engine, std::int32_t capacity,
                                     std::int32_t messageSize)
    : AM_AudioObject(engine, "iCom"),
      mCapacity(std::max<std::int32_t>(capacity, 2)),
      mMessageSize(std::max<std::int32_t>(messageSize, 16)) {
  mParameterCount = 3;
  mChannelCount = 0;
  setMessageMask(messageMask() | kInterComMaskBits);
  const std::size_t ringBytes = std::size_t(mCapacity) * std::size_t(mMessageSize);
  mRing = static_cast<char*>(AM_TRACKED_ALLOC(ringBytes));
  std::memset(mRing, 0, ringBytes);
  const std::size_t pendingBytes = std::size_t(kPendingSlots) * std::size_t(mMessageSize);
  mPending = static_cast<char*>(AM_TRACKED_ALLOC(pendingBytes));
  std::memset(mPending, 0, pendingBytes);
}

AM_InterComObject::~AM_InterComObject() {
  AM_TRACKED_FREE(mRing);
  AM_TRACKED_FREE(mPending);
}

// The lock is a function-local static, so all instances share it. It is recursive: a thread
// already holding it can call queuedCount or postMessage without blocking itself.
std::recursive_mutex& AM_InterComObject::ringLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::optional<ParameterInfo> AM_InterComObject::getParameterInfo(std::int32_t localIndex) {
  ParameterInfo record;
  switch (localIndex) {
    case kMessageIn:
      // The largest value is the longest text in characters, one less than the slot size to leave
      // room for the terminator.
      makeParameterInfo(record, "iMSG", "intercom MSG", k_chunkText, 0.f, float(mMessageSize - 1),
                        1.f, "");
      record.flags = kMessageInFlags;
      return record;
    case kMessageOut:
      makeParameterInfo(record, "iMSGt", "MSG transmit", k_chunkText, 0.f, float(mMessageSize - 1),
                        1.f, "");
      record.flags = kMessageOutFlags;
      return record;
    case kQueued:
      makeParameterInfo(record, "MSGqd", "messages queued", k_meter, 0.f, float(mCapacity), 0.f,
                        "");
      return record;
    default:
      return std::nullopt;
  }
}

// Only the queue meter has a plain value to point at; the two message parameters pass their text
// through getParameterData and setParameterComplex.
void* AM_InterComObject::getParameterPointer(std::int32_t localIndex) {
  return localIndex == kQueued ? &mQueued : nullptr;
}

// Messages still in the audio hand-off are not counted until a fold moves them into the ring.
std::int32_t AM_InterComObject::queuedCount() const {
  std::lock_guard<std::recursive_mutex> guard(ringLock());
  return mQueuedCount;
}

char* AM_InterComObject::slot(std::int32_t index) const {
  return mRing + std::size_t(index) * std::size_t(mMessageSize);
}

// Both indices name the slot last used and are advanced before use. With capacity 4 and both at 0,
// three messages fill slots 1, 2 and 3; a fourth goes to slot 0 and moves the read index to 1, so
// the message there is lost and slot 2 is read next. The caller must hold the lock, fill the slot
// and then call countLocked with the same full flag.
char* AM_InterComObject::claimSlotLocked(bool& full) {
  mWriteIndex = (mWriteIndex + 1) % mCapacity;
  full = mQueuedCount >= mCapacity - 1;
  // A full ring loses its oldest waiting message.
  if (full) mReadIndex = (mReadIndex + 1) % mCapacity;
  return slot(mWriteIndex);
}

void AM_InterComObject::countLocked(bool full, bool mayLog) {
  // In a full ring one message replaced another, so the count stays as it is.
  if (!full) {
    ++mQueuedCount;
    PA::storeFloat(&mQueued, float(mQueuedCount));
  } else if (mayLog) {
    AM_STD::debugPrintf("Too many messages queued");
  } else {
    // The audio path must not log; the overflow is kept for reportDeferredLocked.
    ++mOverflowsUnlogged;
  }
}

void AM_InterComObject::reportDeferredLocked() {
  for (; mOverflowsUnlogged > 0; --mOverflowsUnlogged)
    AM_STD::debugPrintf("Too many messages queued");
  // Reading and clearing in one atomic step keeps a drop that the audio thread counts at the same
  // moment for the next report.
  const std::int32_t dropped = mPendingDropped.exchange(0, std::memory_order_relaxed);
  if (dropped > 0)
    AM_STD::debugPrintf("InterCom: %d messages of the audio thread dropped, hand-off full",
                        dropped);
}

// Moves the waiting hand-off messages into the ring in posting order. The lock makes the caller
// the single consumer, which is why the tail can be loaded relaxed, while the acquire load of the
// head pairs with the release store in postMessageFromAudio and makes the texts before it
// readable.
void AM_InterComObject::foldPendingLocked(bool mayLog) {
  std::uint32_t tail = mPendingTail.load(std::memory_order_relaxed);
  const std::uint32_t head = mPendingHead.load(std::memory_order_acquire);
  while (tail != head) {
    const char* text = mPending + std::size_t(tail % kPendingSlots) * std::size_t(mMessageSize);
    bool full = false;
    char* target = claimSlotLocked(full);
    const std::size_t length = ::strnlen(text, std::size_t(mMessageSize) - 1);
    std::memcpy(target, text, length);
    target[length] = 0;
    countLocked(full, mayLog);
    ++tail;
    // The tail moves only after the text is copied, since this store gives the slot back to the
    // audio thread for overwriting.
    mPendingTail.store(tail, std::memory_order_release);
  }
  if (mayLog) reportDeferredLocked();
}

void AM_InterComObject::postMessage(const char* addressees, const char* subject, const char* body) {
  std::lock_guard<std::recursive_mutex> guard(ringLock());
  // Folding first keeps the order: messages the audio thread handed over earlier enter the ring
  // ahead of this one.
  foldPendingLocked(true);
  bool full = false;
  AM_STD::sprintf(claimSlotLocked(full), std::size_t(mMessageSize), kMessageFormat,
                  orEmpty(addressees), orEmpty(subject), orEmpty(body));
  countLocked(full, true);
}

// Never waits for the lock. The head is written only here and loaded relaxed, so one thread at a
// time may call this. False means the hand-off was full and the message was dropped and counted.
bool AM_InterComObject::postMessageFromAudio(const char* addressees, const char* subject,
                                             const char* body) {
  bool accepted = false;
  const std::uint32_t head = mPendingHead.load(std::memory_order_relaxed);
  const std::uint32_t tail = mPendingTail.load(std::memory_order_acquire);
  // Both counters keep running and are reduced to a slot index only on access, so their difference
  // is the number of messages waiting.
  if (head - tail < std::uint32_t(kPendingSlots)) {
    AM_STD::sprintf(mPending + std::size_t(head % kPendingSlots) * std::size_t(mMessageSize),
                    std::size_t(mMessageSize), kMessageFormat, orEmpty(addressees),
                    orEmpty(subject), orEmpty(body));
    // The release store publishes the finished text; moved before the formatting, it would let a
    // fold copy a half-written message.
    mPendingHead.store(head + 1, std::memory_order_release);
    accepted = true;
  } else {
    mPendingDropped.fetch_add(1, std::memory_order_relaxed);
  }
  std::recursive_mutex& lock = ringLock();
  // If another thread holds the lock, the message simply stays in the hand-off until the next
  // fold. With the lock, the fold runs with logging off.
  if (lock.try_lock()) {
    foldPendingLocked(false);
    lock.unlock();
  }
  return accepted;
}

// Empties the hand-off without posting or fetching anything, and logs the overflows and drops the
// audio path could only count.
void AM_InterComObject::flushPending() {
  std::lock_guard<std::recursive_mutex> guard(ringLock());
  foldPendingLocked(true);
}

// Each successful call consumes one message. The result points into the ring and is not a copy:
// its text stays until the ring overflows, or until a later fetch frees the slot for a new
// message.
void* AM_InterComObject::getParameterData(std::int32_t localIndex) {
  if (localIndex != kMessageOut) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(ringLock());
  foldPendingLocked(true);
  // A message is handed out only when the meter value and the integer count both show one.
  if (PA::loadFloat(&mQueued) <= 0.5f || mQueuedCount <= 0) return nullptr;
  mReadIndex = (mReadIndex + 1) % mCapacity;
  --mQueuedCount;
  PA::storeFloat(&mQueued, float(mQueuedCount));
  return slot(mReadIndex);
}

void AM_InterComObject::setParameterComplex(std::int32_t localIndex, const void* data,
                                            std::int32_t size) {
  if (localIndex != kMessageIn || !data || size <= 0) return;
  InterComMessage message;
  // The text may lack a terminator: parsing stops at a zero byte, at the given size or at the slot
  // size, whichever comes first.
  parseMessage(static_cast<const char*>(data),
               std::min<std::size_t>(std::size_t(size), std::size_t(mMessageSize)), message);
  deliver(message);
}

// Splits the text in one pass, each marker switching the field that later characters go to.
// "\@AudioMixer,lfo\#go\+x" gives two addressees, the subject "go" and the body "x". Text before
// the first marker belongs to the body, a repeated marker starts its field afresh, and a backslash
// before another character is ordinary text.
void AM_InterComObject::parseMessage(const char* text, std::size_t maxLength,
                                     InterComMessage& message) {
  message = InterComMessage{};
  if (!text) return;
  enum class Field { Body, Addressee, Subject };
  Field field = Field::Body;
  std::size_t nameLength = 0;
  std::size_t subjectLength = 0;
  bool beyondLastAddressee = false;
  for (std::size_t i = 0; i < maxLength && text[i] != 0; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < maxLength) {
      const char marker = text[i + 1];
      if (marker == '@') {
        field = Field::Addressee;
        std::memset(message.addressees, 0, sizeof message.addressees);
        // The marker alone already counts one addressee, so an empty list yields a single empty
        // name.
        message.addresseeCount = 1;
        nameLength = 0;
        beyondLastAddressee = false;
        ++i;
        continue;
      }
      if (marker == '#') {
        field = Field::Subject;
        std::memset(message.subject, 0, sizeof message.subject);
        subjectLength = 0;
        ++i;
        continue;
      }
      if (marker == '+') {
        field = Field::Body;
        message.body.clear();
        ++i;
        continue;
      }
    }
    switch (field) {
      case Field::Addressee:
        if (c == ',') {
          if (message.addresseeCount < InterComMessage::kMaxAddressees) {
            ++message.addresseeCount;
            nameLength = 0;
          } else {
            // Names beyond the limit are swallowed until the next "\@"; without the flag their
            // characters would be appended to the last stored name.
            beyondLastAddressee = true;
          }
        } else if (!beyondLastAddressee && nameLength < InterComMessage::kNameSize - 1) {
          // Overlong names are cut; the last byte stays zero from the clearing above and
          // terminates the name.
          message.addressees[message.addresseeCount - 1][nameLength++] = c;
        }
        break;
      case Field::Subject:
        if (subjectLength < InterComMessage::kNameSize - 1) message.subject[subjectLength++] = c;
        break;
      case Field::Body:
        message.body.push_back(c);
        break;
    }
  }
}

// The comparison is exact, case included: "AudioMixer" is entry 5 and gives 0x20. Zero means the
// name is no class group, and deliver then looks for a module.
std::uint32_t AM_InterComObject::classGroupBit(const char* name) {
  if (!name) return 0;
  for (std::int32_t i = 0; i < kInterComClassGroupCount; ++i)
    if (std::strcmp(name, InterComClassGroups[i]) == 0) return 1u << i;
  return 0;
}

void AM_InterComObject::deliver(const InterComMessage& message) {
  // A receiver may deliver another message; the outer one's texts come back afterwards.
  const char* outerSubject = mSubject;
  const char* outerBody = mBody;
  // These pointers lead into the message, which must therefore outlive the call; they are put back
  // before returning.
  mSubject = message.subject;
  mBody = message.body.c_str();

  std::uint32_t mask = 0;
  bool delivered[InterComMessage::kMaxAddressees] = {};
  for (std::int32_t i = 0; i < message.addresseeCount; ++i) {
    const std::uint32_t bit = classGroupBit(message.addressees[i]);
    mask |= bit;
    delivered[i] = bit != 0;
  }
  // All groups are served by one send: "AudioMixer,AudioEffect" gives the mask 0x60. The call
  // carries no text itself, which is why the subject and body are set beforehand.
  if (mask != 0) send(mask, kMsgTextCommand, 0, nullptr);

  for (std::int32_t i = 0; i < message.addresseeCount; ++i) {
    if (delivered[i]) continue;
    const char* name = message.addressees[i];
    // A module of that name comes first, so "Preferences" reaches the audio preferences only when
    // no module is called that. Without an engine neither is found and the name is logged.
    AM_AudioObject* module = mEngine ? mEngine->findModule(name) : nullptr;
    AM_PreferencesAudio* preferences = mEngine ? mEngine->getAudioPreferences() : nullptr;
    if (module)
      module->receiveInterCom(mSubject, mBody);
    else if (std::strcmp(name, "Preferences") == 0 && preferences)
      preferences->receiveCom(mSubject, mBody, this, mEngine);
    else
      AM_STD::debugPrintf(
          "AM_InterComObject::setParameterComplex addressee not found for name: \"%s\"", name);
  }

  mSubject = outerSubject;
  mBody = outerBody;
}

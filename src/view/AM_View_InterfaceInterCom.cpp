// The InterCom of the editor parameter provider: messages to the engine through "iMSG", and the
// engine's queued messages read from "iMSGt" and dispatched to the view manager, to class groups
// and to controls by name.
//
// The engine's ring of queued messages is guarded by one process-wide lock, which the engine's
// threads take whenever they queue a message for the editor. The poll copies the messages out
// under that lock and dispatches them after releasing it: a receiver that makes the engine queue
// a reply (a request that is answered at once) would otherwise wait on a lock its own thread
// holds, or, on another thread, on the editor.
#include <cstring>
#include <mutex>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"
#include "AM_InterComObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// More queued messages than the engine's ring can hold are not read: the count comes from a
// parameter value.
constexpr std::int32_t kMaxMessagesPerPoll = 4096;

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void AM_View_Interface::messageToInterCom(const char* addressees, const char* subject,
                                          const char* body) {
  const ParameterInfo* record = findParameter("iCom", "iMSG");
  if (std::strlen(orEmpty(subject)) > std::size_t(kMaxSendLength)) {
    AM_STD::debugPrintf(
        "this subject string will explode in your face (32 chars max). will return instead.. "
        "it's for your own good. trust me.");
    return;
  }
  if (std::strlen(orEmpty(addressees)) > std::size_t(kMaxSendLength)) {
    AM_STD::debugPrintf(
        "this addressee string will explode in your face (32 chars max). will return instead.. "
        "it's for your own good. trust me.");
    return;
  }
  if (!record) {
    AM_STD::debugPrintf("CAN'T FIND iCom:iMSG");
    return;
  }
  char message[kMessageBufferSize];
  AM_STD::sprintf(message, "\\@%s\\#%s\\+%s", orEmpty(addressees), orEmpty(subject), orEmpty(body));
  view_setParameter(record->ParamID, message);
}

void AM_View_Interface::parseInterComMessage(const char* text, InterComMessage& out) {
  out = InterComMessage{};
  if (!text) return;
  enum class Target { kAddressee, kSubject, kBody };
  Target target = Target::kBody;
  bool dropping = false;  // an addressee beyond the eighth
  for (std::int32_t i = 0; i < kMessageBufferSize && text[i]; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < kMessageBufferSize) {
      const char marker = text[i + 1];
      if (marker == '@' || marker == '#' || marker == '+') {
        ++i;
        dropping = false;
        if (marker == '@') {
          target = Target::kAddressee;
          if (std::int32_t(out.addressees.size()) < kMaxAddressees)
            out.addressees.emplace_back();
          else
            dropping = true;
        } else {
          target = marker == '#' ? Target::kSubject : Target::kBody;
        }
        continue;
      }
    }
    if (target == Target::kAddressee && c == ',') {
      if (std::int32_t(out.addressees.size()) < kMaxAddressees) {
        out.addressees.emplace_back();
        dropping = false;
      } else {
        dropping = true;
      }
      continue;
    }
    switch (target) {
      case Target::kAddressee:
        if (!dropping && std::int32_t(out.addressees.back().size()) < kAddresseeLength)
          out.addressees.back() += c;
        break;
      case Target::kSubject:
        if (std::int32_t(out.subject.size()) < kSubjectLength) out.subject += c;
        break;
      case Target::kBody:
        if (std::int32_t(out.body.size()) < kBodyLength) out.body += c;
        break;
    }
  }
}

void AM_View_Interface::pollInterCom() {
  std::vector<InterComMessage> messages;
  {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    // Found by name once per parameter table: the poll runs at every timer step.
    if (!mInterComFound) {
      mInterComQueued = findParameter("iCom", "MSGqd");
      mInterComText = findParameter("iCom", "iMSGt");
      mInterComFound = true;
    }
    const ParameterInfo* queued = mInterComQueued;
    if (!queued) {
      AM_STD::debugPrintf("can't find InterCom message queue parameter");
      return;
    }
    const auto* count = static_cast<const float*>(getParameterValuePointer(queued->ParamID));
    if (!count) {
      AM_STD::debugPrintf("can't get InterCom message queue value");
      return;
    }
    const std::int32_t n = std::min(truncToInt(*count), kMaxMessagesPerPoll);
    const ParameterInfo* next = n > 0 ? mInterComText : nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!next) {
        AM_STD::debugPrintf("CAN'T FIND iCom:iMSG");
        break;
      }
      // Each read takes the next message out of the ring; the text is valid under the lock.
      const auto* text = static_cast<const char*>(getParameterValuePointer(next->ParamID));
      if (!text) break;
      messages.emplace_back();
      parseInterComMessage(text, messages.back());
    }
  }
  for (const InterComMessage& message : messages) dispatchInterCom(message);
}

void AM_View_Interface::dispatchInterCom(const InterComMessage& message) {
  if (!mViewMan) return;
  mInterComSubject = message.subject.c_str();
  mInterComBody = message.body.c_str();
  std::uint32_t mask = 0;
  bool toViewMan = false;
  std::vector<const std::string*> names;
  for (const std::string& addressee : message.addressees) {
    const std::uint32_t bit = AM_InterComObject::classGroupBit(addressee.c_str());
    if (bit) {
      mask |= bit;
      if (addressee == "ViewMan") toViewMan = true;
    } else if (!addressee.empty()) {
      names.push_back(&addressee);
    }
  }
  if (mask) {
    if (toViewMan)
      mViewMan->receiveCom(mInterComSubject, mInterComBody);
    else
      mViewMan->send(mask, AM_ViewMessage::kInterCom, 0, nullptr);
  }
  for (const std::string* name : names) {
    // A receiver may have changed the tree: the root is asked again for each name.
    if (!mViewMan) break;
    if (AM_ViewControl* control =
            AM_ViewControl::findControlByName(mViewMan->getRoot(), name->c_str()))
      control->receiveCom(mInterComSubject, mInterComBody);
  }
  mInterComSubject = nullptr;
  mInterComBody = nullptr;
}

const char* AM_View_Interface::getInterComBody() const { return mInterComBody; }

const char* AM_View_Interface::getInterComSubject() const { return mInterComSubject; }

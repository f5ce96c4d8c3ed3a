// Fuzzes the InterCom message parser and the delivery of editor messages: arbitrary texts and
// lengths through "iMSG" of an InterCom module, and posts of arbitrary texts through the ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "AM_InterComObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);

  InterComMessage message;
  AM_InterComObject::parseMessage(text, size, message);
  if (message.addresseeCount < 0 || message.addresseeCount > InterComMessage::kMaxAddressees)
    std::abort();
  for (std::int32_t i = 0; i < message.addresseeCount; ++i)
    if (::strnlen(message.addressees[i], InterComMessage::kNameSize) >= InterComMessage::kNameSize)
      std::abort();
  if (::strnlen(message.subject, InterComMessage::kNameSize) >= InterComMessage::kNameSize)
    std::abort();
  if (message.body.size() > size) std::abort();

  // Delivery without an engine: every addressee is unknown, nothing may break. The bytes are
  // not terminated: the module reads them by length.
  static AM_InterComObject interCom(nullptr, 8, 64);
  interCom.setParameterComplex(AM_InterComObject::kMessageIn, data, std::int32_t(size));

  // The same text as a posted body, then drained.
  const std::string body(text, size);
  interCom.postMessage(message.subject, message.body.c_str(), body.c_str());
  interCom.postMessageFromAudio("ViewMan", message.subject, body.c_str());
  std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
  while (const auto* out =
             static_cast<const char*>(interCom.getParameterData(AM_InterComObject::kMessageOut))) {
    if (::strnlen(out, 64) >= 64) std::abort();
  }
  return 0;
}

/*
 * Holds the NKS conversation with the host in both directions. Requests from the host are answered
 * in dispatcher and vendorSpecific, the latter with the help of the kProperties table. Messages to
 * the host start as engine notices in hostCallback, pass through one of the send methods and leave
 * by sendVendorSpecific, which first asks whether the host takes them. mNksKeyState remembers the
 * key bits already told, so that only changes are sent, and mNksChunk holds the bytes of the last
 * controller page message.
 */
#include "AM_VST_Edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_Exception.h"
#include "NKS_Chunks.h"
#include "ParameterInfo.h"

using namespace vst2;
using AM_STD::debugPrintf;

namespace {
constexpr const char* kHostNksCallbacks = "NIMKPIVendorSpecificCallbacks";

template <class T>
void writeValue(void* ptr, T value) {
  // Copies bytes because a host's untyped pointer need not be aligned for T.
  std::memcpy(ptr, &value, sizeof value);
}

// A property the host may ask for: the size of its value in bytes (what PROPERTY_INFO calls its
// type), whether the host may set it, and the value PROPERTY_GET answers.
struct Property {
  std::int32_t id;
  std::int64_t size;
  std::uint8_t settable;
  std::int64_t value;
};
// Each row is id, size, settable mark and value: property 12 answers 3 in 4 bytes and is marked as
// not settable. The mark is only reported; what a set request accepts is decided by the switch in
// vendorSpecific, so change both together.
constexpr Property kProperties[] = {{12, 4, 0, 3},
                                    {AM_VST_Edit::kPropertyViewMode, 4, 1, 0},
                                    {28, 1, 0, 1},
                                    {AM_VST_Edit::kPropertyNksVersion, 8, 1, 1}};

const Property* findProperty(std::int32_t id) {
  const auto found = std::find_if(std::begin(kProperties), std::end(kProperties),
                                  [id](const Property& property) { return property.id == id; });
  return found == std::end(kProperties) ? nullptr : found;
}

// The property's value, in its size.
void writePropertyValue(void* ptr, const Property& property) {
  // Sizes other than 1 and 4 are written as 8 bytes, so a new row needs one of these three sizes.
  if (property.size == 1)
    writeValue(ptr, std::uint8_t(property.value));
  else if (property.size == 4)
    writeValue(ptr, std::int32_t(property.value));
  else
    writeValue(ptr, property.value);
}
}  // namespace

AM_VST_Edit::AM_VST_Edit(audioMasterCallback audioMaster, EngineFactory createEngine,
                         std::uint32_t pluginId)
    : AM_VST_base(audioMaster, createEngine, pluginId) {}

AM_VST_Edit::~AM_VST_Edit() {
  // Notices of the engine reach hostCallback of this class: stop them before its parts go.
  detachEngine();
  mNksChunk.reset();
  mNksChunkSize = 0;
}

VstIntPtr AM_VST_Edit::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  // The 13 bytes are the 12 letters and the terminator, so only the exact text matches; other
  // questions go to the base.
  if (opcode == effCanDo && ptr &&
      std::strncmp(static_cast<const char*>(ptr), "NKSCallbacks", 13) == 0) {
    debugPrintf("nks::vse::effect_can_nks_string()");
    return 1;
  }
  return AM_VST_base::dispatcher(opcode, index, value, ptr, opt);
}

VstIntPtr AM_VST_Edit::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  (void)opt;
  // Index 0x4E490020 splits into class 0x4E49 (get) and property 0x20, which is 32. The unsigned
  // cast keeps the shift from copying a sign bit down.
  const std::uint32_t kind = std::uint32_t(index) >> 16;
  const std::int32_t property = index & 0xFFFF;
  switch (kind) {
    case kClassGet: {
      debugPrintf("nks::vse::PROPERTY_GET");
      const Property* asked = findProperty(property);
      if (!asked || !ptr) return 0;
      writePropertyValue(ptr, *asked);
      return 1;
    }
    case kClassInfo: {
      debugPrintf("nks::vse::PROPERTY_INFO");
      const Property* asked = findProperty(property);
      if (!asked) return 0;
      if (ptr) {
        auto* bytes = static_cast<std::uint8_t*>(ptr);
        // The answer fills 9 bytes: the size as an 8-byte integer, then the settable mark at
        // offset 8. With a null pointer the return value still tells that the property exists.
        writeValue(bytes, asked->size);
        bytes[sizeof asked->size] = asked->settable;
      }
      return 1;
    }
    case kClassSet:
      debugPrintf("nks::vse::PROPERTY_SET");
      switch (property) {
        case kPropertyViewMode: {
          // value is the byte count of the data at ptr; it must match the 4 bytes copied below.
          if (!ptr || value != 4) return 0;
          std::int32_t mode = 0;
          std::memcpy(&mode, ptr, sizeof mode);
          debugPrintf("Set the plugin to %s view", mode == 2   ? "compact"
                                                   : mode == 1 ? "big"
                                                               : "not embedded");
          return 1;
        }
        case kPropertyNksVersion: {
          if (!ptr || value != 8) return 0;
          std::int64_t version = 0;
          std::memcpy(&version, ptr, sizeof version);
          debugPrintf("Current nks version of the host is: %d", std::int32_t(version));
          return 1;
        }
        // This property has no row in kProperties, so it can be set but get and info answer 0 for
        // it.
        case kPropertyAssignments:
          if (value != 0)
            debugPrintf("nks::vse::CONTROLLER_ASSIGNMENTS_CHANGED %d", std::int32_t(value));
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

bool AM_VST_Edit::hostTakesNksMessages() { return canHostDo(kHostNksCallbacks) != 0; }

bool AM_VST_Edit::sendVendorSpecific(std::int32_t property, void* data, std::size_t size) {
  if (!hostTakesNksMessages()) return false;
  // The reverse of the split in vendorSpecific: property 0x14 becomes index 0x4B490014.
  const VstInt32 index = VstInt32((kClassTell << 16) | std::uint32_t(property & 0xFFFF));
  return hostVendorSpecific(index, VstIntPtr(size), data, 0.f) == 1;
}

void AM_VST_Edit::hostCallback(std::int32_t type, std::uint32_t value) {
  AM_VST_base::hostCallback(type, value);
  switch (type) {
    case kNotifyKeyLevels:
      sendKeyLevels(value);
      break;
    case kNotifyControllerPages:
      sendControllerPages();
      break;
    case kNotifyKeysPressed:
      sendKeyChanges();
      break;
    default:
      break;
  }
}

void AM_VST_Edit::sendKeyLevels(std::uint32_t value) {
  // Integer scaling from 0-100 to 0-15, rounded down: 100 gives 15 and 50 gives 7. The product is
  // 64 bits wide so that a large value cannot overflow before the division.
  const std::uint8_t level = std::uint8_t(std::uint64_t(value) * 15 / 100);
  for (std::int32_t key = 0; key < 128; ++key) {
    std::uint8_t message[2] = {std::uint8_t(key), level};
    sendVendorSpecific(kTellKeyLevel, message, sizeof message);
  }
}

void AM_VST_Edit::sendControllerPages() {
  // sendVendorSpecific asks the host again, but testing here saves building the pages for a host
  // that would not take them.
  if (!mEngine || !hostTakesNksMessages()) return;
  std::vector<AM_ControllerLayoutPage> layout;
  mEngine->getControllerLayout(kNotifyControllerPages, 8, layout);
  MsgPackStream stream;
  try {
    ControllerAssignmentChunk::buildPages(layout).pack(stream);
  } catch (const std::exception& e) {
    // No pages (or pages the NKS browsers would refuse): nothing to tell.
    debugPrintf("nks::vse controller pages not sent: %s", e.what());
    return;
  }
  mNksChunk.reset();
  mNksChunkSize = stream.size();
  // At least one byte is allocated, so the host gets a non-null pointer even for an empty stream,
  // with size 0. The buffer is a member, so it outlives the call until the next pages or the
  // destructor.
  mNksChunk = std::make_unique<std::uint8_t[]>(mNksChunkSize ? mNksChunkSize : 1);
  if (mNksChunkSize) std::memcpy(mNksChunk.get(), stream.data(), mNksChunkSize);
  sendVendorSpecific(kTellAssignments, mNksChunk.get(), mNksChunkSize);
}

void AM_VST_Edit::sendKeyChanges() {
  // An index of 0 or less means there is no key parameter to read. Returning here leaves
  // mNksKeyState alone, so changes the host was not told stay pending for a later notice.
  if (!mEngine || !hostTakesNksMessages() || mKeyPressedIndex <= 0) return;
  const ParameterInfo* record = mEngine->getParameterInfo(mKeyPressedIndex, false);
  const auto* keys =
      static_cast<const std::uint8_t*>(mEngine->getParameterValueComplex(mKeyPressedIndex));
  if (!record || !keys) return;
  // 128 key bits; a shorter chunk is read no further than its end.
  const std::int32_t bytes = std::clamp(std::int32_t(record->maxValue), 0, 16);
  for (std::int32_t b = 0; b < bytes; ++b) {
    const std::uint8_t now = keys[b];
    const std::uint8_t before = mNksKeyState[b];
    if (now == before) continue;
    for (std::int32_t i = 0; i < 8; ++i) {
      const std::uint8_t bit = std::uint8_t(1u << i);
      if ((now & bit) == (before & bit)) continue;
      // Byte 7, bit 4 is key 60; the second byte is 127 for a key that went down and 0 for one
      // that came up.
      std::uint8_t message[2] = {std::uint8_t(8 * b + i), std::uint8_t((now & bit) ? 127 : 0)};
      sendVendorSpecific(kTellKeyPressed, message, sizeof message);
    }
    // Stored after the byte's messages, whatever the host answered to them, so a change is told
    // once.
    mNksKeyState[b] = now;
  }
}

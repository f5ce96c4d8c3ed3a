// The parameter manager: the compact binary snapshot of the stored values (getBinaryState,
// setBinaryState), which MIDI program banks apply instead of reading a preset text.
//
// A snapshot is a run of records at offsets that are multiples of 4: u16 data size, u16
// parameter index (0xFFFF the version record, 0xFFF1 to 0xFFFE reserved), then the data. A
// record of size 0 ends it. Integers are in the machine's byte order.
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_ParaMan.h"
#include "AM_ParaManState.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"

namespace PA = AM_ParameterAccess;

namespace {

constexpr std::uint16_t kVersionIndex = 0xFFFF;
constexpr std::uint16_t kFirstReserved = 0xFFF1;
// The end of the last record plus this many bytes is handed out; they are zero.
constexpr std::size_t kTail = 20;

std::size_t binaryRoundUp4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

std::uint16_t readU16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

const std::uint8_t* AM_ParaMan::getBinaryState(std::int32_t& outSize) {
  outSize = 0;
  if (!mStateText || mStateTextSize <= kTail + 8 || !mRecords) {
    AM_STD::debugPrintf("AM_ParaMan::getBinaryState: take a state first");
    return nullptr;
  }
  auto* out = reinterpret_cast<std::uint8_t*>(mStateText);
  // A record is written only when it, its filler bytes and the spare bytes after the last
  // record fit the buffer. The buffer was sized by the last getState, which may have been a
  // module preset's: a much smaller text than the snapshot of the whole engine.
  std::size_t offset = 0;
  auto fits = [&](std::size_t recordBytes) {
    return offset + recordBytes + kTail <= mStateTextSize;
  };
  auto put = [&](std::uint16_t index, const void* data, std::size_t size) {
    const auto size16 = std::uint16_t(size);
    std::memcpy(out + offset, &size16, 2);
    std::memcpy(out + offset + 2, &index, 2);
    std::memcpy(out + offset + 4, data, size);
    offset += 4 + binaryRoundUp4(size);
    std::memset(out + offset, 0, 2);  // the next record reads as the end
  };
  mCurrentModule = -1;
  if (fits(8)) {
    const std::int32_t version = mProcessInfo ? mProcessInfo->presetVersion : mPresetVersion;
    put(kVersionIndex, &version, 4);
  }
  bool moduleLeftOut = false;
  for (std::int32_t i = 0; i < mCount; ++i) {
    const ParameterInfo& r = mRecords[i];
    if (r.valueType == k_meter ||
        (PA::loadFlags(r.flags) & (k_internal | k_transient | k_instance)))
      continue;
    if (r.moduleID != mCurrentModule) {
      mCurrentModule = r.moduleID;
      AM_AudioObject* module = r.moduleID == getModuleId()
                                   ? this
                                   : (mEngine ? mEngine->getModuleById(r.moduleID) : nullptr);
      if (module) moduleLeftOut = !module->isActiveInCircuit();
    }
    if (moduleLeftOut) continue;
    // Indices from 0xFFF1 on cannot be told from the reserved ones.
    if (i >= kFirstReserved) continue;
    const std::uint32_t kind = valueKind(r.valueType);
    if (kind == k_int || kind == k_float || kind == k_meta || kind == k_target) {
      const float value =
          kind == k_int ? PA::loadFloat(&mState->values[i]) : getParamValue(i, false);
      if (fits(8)) put(std::uint16_t(i), &value, 4);
    } else if (kind == k_chunk) {
      const auto size = std::size_t(r.maxValue);
      // A chunk larger than a record's size field can carry is left out.
      if (size == 0 || size > 0xFFFF || !fits(4 + binaryRoundUp4(size))) continue;
      const void* data = mEngine ? mEngine->getParameterValueComplex(i) : nullptr;
      if (!data) continue;
      put(std::uint16_t(i), data, size);
    }
  }
  std::memset(out + offset, 0, kTail);
  outSize = std::int32_t(offset + kTail);
  return out;
}

void AM_ParaMan::setBinaryState(const void* snapshot, std::size_t length) {
  if (!snapshot || !mRecords) return;
  const auto* in = static_cast<const std::uint8_t*>(snapshot);
  send(0, kMessageStateRead, 0, nullptr);
  beginStateLoad();
  dropAllRamps();
  const float sampleRate = 44100.f;
  std::size_t offset = 0;
  while (offset + 4 <= length) {
    const std::size_t size = readU16(in + offset);
    if (size == 0) break;
    const std::uint16_t index = readU16(in + offset + 2);
    const std::uint8_t* data = in + offset + 4;
    if (offset + 4 + size > length) {
      AM_STD::debugPrintf("AM_ParaMan::setBinaryState: record of parameter %d is cut short",
                          std::int32_t(index));
      break;
    }
    offset += 4 + binaryRoundUp4(size);
    if (index == kVersionIndex) {
      std::int32_t version = 0;
      if (size >= 4) std::memcpy(&version, data, 4);
      setPresetVersion(version, false);
      continue;
    }
    if (index >= kFirstReserved || index >= mCount) continue;
    const ParameterInfo& r = mRecords[index];
    if (PA::loadFlags(mRecords[index].flags) & k_locked) continue;
    const std::uint32_t kind = valueKind(r.valueType);
    if (kind == k_int || kind == k_float || kind == k_meta || kind == k_target) {
      if (size < 4) continue;
      float value;
      std::memcpy(&value, data, 4);
      setParam(index, value, sampleRate, true);
    } else if (kind == k_chunk) {
      // The record's own size bounds the copy.
      setParameterValueComplex(index, data, std::int32_t(size));
    }
  }
  dropAllRamps();
  endStateLoad();
  send(0, kMessageStateRead, 12001, nullptr);
}

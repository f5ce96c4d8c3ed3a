#pragma once
// Vst3Base: the ground floor of our own VST 3 binary interface for Linux x86_64 — the basic types,
// result codes, interface ids and the reference-counted base interface FUnknown.
//
// Interfaces are structs of pure virtual functions in the host's slot order, with no virtual
// destructor (one would add two slots and shift every method). On Linux the calling convention is
// the ordinary one, and an interface id is the four 32-bit words of its text form stored
// most-significant byte first.
//
//   if (vst3::iidEqual(iid, vst3::IComponent::iid)) { ... }
//
// Thread: constants, pure functions and queryAs (the object's own thread rules) [any].
#include <cstdint>
#include <cstring>

namespace vst3 {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = std::uint8_t;
using tresult = std::int32_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16_t;
using String128 = TChar[128];
using FIDString = const char*;
using CString = const char*;
using TUID = char[16];
using ParamID = std::uint32_t;
using ParamValue = double;
using SampleRate = double;
using TQuarterNotes = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = std::int64_t;
using MediaType = std::int32_t;
using BusDirection = std::int32_t;
using BusType = std::int32_t;
using IoMode = std::int32_t;
using UnitID = std::int32_t;
using ProgramListID = std::int32_t;
using KnobMode = std::int32_t;
using CtrlNumber = std::int16_t;
using SpeakerArrangement = std::uint64_t;
using FileDescriptor = int;
using TimerInterval = std::uint64_t;

static_assert(sizeof(TChar) == 2);
static_assert(sizeof(String128) == 256);

// Result codes of the Linux (non-COM) build.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// An interface or class id: 16 bytes in memory.
struct Uid {
  unsigned char bytes[16];
  const char* data() const { return reinterpret_cast<const char*>(bytes); }
};

// The id of four words l1..l4, each stored most significant byte first.
constexpr Uid makeUid(std::uint32_t l1, std::uint32_t l2, std::uint32_t l3, std::uint32_t l4) {
  Uid u{};
  const std::uint32_t words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b)
      u.bytes[w * 4 + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
  return u;
}

// Ids arrive as raw 16 bytes (never text); a null pointer matches nothing.
inline bool iidEqual(const void* raw, const Uid& id) {
  return raw != nullptr && std::memcmp(raw, id.bytes, 16) == 0;
}

struct FUnknown {
  static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
};

// The object's interface I, holding one reference the caller releases; null when there is no
// object or it does not offer I.
//
//   if (IRunLoop* loop = vst3::queryAs<IRunLoop>(frame)) { ...; loop->release(); }
template <class I>
I* queryAs(FUnknown* object) {
  void* found = nullptr;
  if (!object || object->queryInterface(I::iid.data(), &found) != kResultOk) return nullptr;
  return static_cast<I*>(found);
}

// Stream seek modes.
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;

struct IBStream : FUnknown {
  static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
};

struct ISizeableStream : FUnknown {
  static constexpr Uid iid = makeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
  virtual tresult getStreamSize(int64& size) = 0;
  virtual tresult setStreamSize(int64 size) = 0;
};

struct IPluginBase : FUnknown {
  static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

}  // namespace vst3

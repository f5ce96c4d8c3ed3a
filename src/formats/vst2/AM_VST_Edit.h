#pragma once
// AM_VST_Edit: the effect the VST2 entry creates, AM_VST_base with the NKS conversation on the
// vendor-specific channel. Hosts that follow the NKS conventions ask for and set a few
// properties (effVendorSpecific) and learn whether the plug-in speaks NKS from the can-do
// question "NKSCallbacks"; the plug-in tells such hosts its keyboard lights and controller pages
// (audioMasterVendorSpecific, class "KI"), each message only when the host answers
// "NIMKPIVendorSpecificCallbacks".
//
// The index of a vendor-specific call holds a 16-bit class in its upper half and a property
// number in its lower half: "NI" get, "Ni" info (type code and settable mark), "ni" set.
//
// Thread: vendor requests on the host's main thread [host]; the engine's notices (types 4, 5
// and 7) on the thread that raised them [any], one at a time.
#include <cstddef>
#include <cstdint>

#include "AM_VST_base.h"

class AM_VST_Edit : public AM_VST_base {
 public:
  static constexpr std::uint32_t kClassGet = 0x4E49;   // "NI"
  static constexpr std::uint32_t kClassInfo = 0x4E69;  // "Ni"
  static constexpr std::uint32_t kClassSet = 0x6E69;   // "ni"
  static constexpr std::uint32_t kClassTell = 0x4B49;  // "KI"
  static constexpr std::int32_t kPropertyViewMode = 13;
  static constexpr std::int32_t kPropertyNksVersion = 32;
  static constexpr std::int32_t kPropertyAssignments = 34;
  static constexpr std::int32_t kTellKeyPressed = 0x13;
  static constexpr std::int32_t kTellKeyLevel = 0x14;
  static constexpr std::int32_t kTellAssignments = 0x22;
  // Engine notices beyond the base's.
  static constexpr std::int32_t kNotifyKeyLevels = 4;
  static constexpr std::int32_t kNotifyControllerPages = 5;
  static constexpr std::int32_t kNotifyKeysPressed = 7;

  AM_VST_Edit(vst2::audioMasterCallback audioMaster, EngineFactory createEngine,
              std::uint32_t pluginId);
  ~AM_VST_Edit() override;

  vst2::VstIntPtr dispatcher(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value,
                             void* ptr, float opt) override;
  vst2::VstIntPtr vendorSpecific(vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                                 float opt) override;
  void hostCallback(std::int32_t type, std::uint32_t value) override;

  // [any] One "KI" message; true when the host can take such messages and answered 1.
  bool sendVendorSpecific(std::int32_t property, void* data, std::size_t size);

  const std::uint8_t* nksKeyState() const { return mNksKeyState; }

 private:
  bool hostTakesNksMessages();
  void sendKeyLevels(std::uint32_t value);
  void sendControllerPages();
  void sendKeyChanges();
};

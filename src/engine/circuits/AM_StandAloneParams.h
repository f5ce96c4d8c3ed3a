#pragma once
// AM_StandAloneParams: the module "StdAlne: StandAloneParams", which publishes the audio
// interface choice of a stand-alone host as two engine parameters: "IF" (the chosen interface,
// 0 to 100) and "IFList" (the list of interfaces as text). It does no audio processing.
//
// The engine builds it during engage only when a stand-alone host was handed to it, and adds it
// under the parameter manager:
//   auto* params = new AM_StandAloneParams(engine, standAloneHost);
//   paraMan->add(params);
//
// Thread: construction on the engine's creating thread; parameter access [any].
#include <cstdint>
#include <optional>

#include "AM_AudioObject.h"

// The stand-alone application's side of the engine; opaque to the module.
class AM_StandAloneHost;

class AM_StandAloneParams : public AM_AudioObject {
 public:
  static constexpr std::int32_t kListBytes = 2048;

  // The parameter block: the "IF" value and the "IFList" text.
  struct Block {
    std::int32_t interfaceIndex;
    char interfaceList[kListBytes];
  };

  AM_StandAloneParams(AM_AudioMan* engine, AM_StandAloneHost* host);
  ~AM_StandAloneParams() override;

  // One 32-bit word per data-block copy.
  std::int32_t getDataBlockSize() override { return 4; }
  std::int32_t getParameterStructSize() override { return std::int32_t(sizeof(Block)); }
  // [any] "IF" (k_int, 0 to 100) and "IFList" (text of 2048 bytes), both internal.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [any] The text of "IFList": "comma separated,list", from one process-wide buffer; null for
  // every other index.
  void* getParameterData(std::int32_t localIndex) override;
  // The first word of every data-block copy becomes 0.
  void setupProcessRecord(AM_ProcessInfo* info) override;

  void setStandAloneHost(AM_StandAloneHost* host) { mHost = host; }
  AM_StandAloneHost* standAloneHost() const { return mHost; }

 private:
  AM_StandAloneHost* mHost = nullptr;  // not owned
};

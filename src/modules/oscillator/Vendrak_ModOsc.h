#pragma once
// Vendrak_ModOsc: the parameter front of one oscillator of the oscillator block ("Osc1:
// Oscillator1" lane 0, "Osc2: Oscillator2" lane 1). Its 25 parameters live in its lane of the
// block's parameter record; the block's procedure computes the oscillator. After a state of an
// old revision is read it halves the phase-modulation depth of the linear resolutions, which
// older versions applied at half the strength.
//
//   block->add(new Vendrak_ModOsc(engine, "Osc1: Oscillator1", block, 0));
//
// Thread: construction [host]; parameter access [any]; receive runs on the thread that reads a
// state (message 89) or builds the engine.
#include <cstdint>
#include <optional>

#include "Vendrak_LiveCount.h"
#include "Vendrak_OscFront.h"

class Vendrak_ModOsc : public Vendrak_OscFront {
 public:
  static constexpr std::int32_t kParameterCount = 25;
  enum Parameter : std::int32_t {
    kTMode,
    kTune,
    kFineTy,
    kFine,
    kPhase,
    kReset,
    kPMSrc,
    kPMDpt,
    kPMRes,
    kFMSrc,
    kFMDpt,
    kFMRes,
    kVol,
    kVMSc,
    kVMDpt,
    kPDWv1,
    kPDWv2,
    kPDVal,
    kPDSrc,
    kPDDpt,
    kFType,
    kFVal,
    kFSrc,
    kFDpt,
    kLabel,
  };
  // The message the parameter manager sends after it read a state (argument its revision).
  static constexpr std::int32_t kMsgStateRead = 89;
  // States up to this revision applied the linear phase modulation at half the depth.
  static constexpr std::int32_t kLastHalvedRevision = 2402;

  Vendrak_ModOsc(AM_AudioMan* engine, const char* name, Vendrak_Osc* block, std::int32_t lane);
  ~Vendrak_ModOsc() override;
  // Oscillator fronts alive in the process. [any]
  static std::int32_t liveCount() { return Vendrak_LiveCount<Vendrak_ModOsc>::count(); }

  // The module base's messages, then the revision correction of message 89.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;

 private:
  Vendrak_LiveCount<Vendrak_ModOsc> mLive;
};

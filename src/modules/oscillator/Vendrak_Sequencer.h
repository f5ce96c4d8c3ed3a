#pragma once
// Vendrak_Sequencer "Seq1: Sequencer1": the parameter front of the step sequencer inside the
// oscillator block. Eight snapshots of 16 step values; the snapshot position blends two
// neighbouring ones; the block's procedure runs the clock, the four outputs ("Seq4" .. "Seq16")
// and their gates for every voice. This module sits in the root circuit after the voice circuit:
// its procedure keeps the editor's display values (the blended steps and the snapshot meter)
// current while no voice computes them.
//
//   root->add(new Vendrak_Sequencer(engine, "Seq1: Sequencer1", block, 0));
//
// Parameters 0 .. 9 live in the block's parameter record, 10 .. 170 in the block object
// (meter, 16 display values, 16 step lights, 8 x 16 step values in percent).
// Thread: construction [host]; parameter access [any] (the records are built once, thread-safely,
// on first use); the display procedure [audio]; reset [any].
#include <atomic>
#include <cstdint>
#include <optional>

#include "Vendrak_LiveCount.h"
#include "Vendrak_OscFront.h"

class Vendrak_Sequencer : public Vendrak_OscFront {
 public:
  static constexpr std::int32_t kParameterCount = 171;
  enum Parameter : std::int32_t {
    kTime,
    kDiv,
    kGate,
    kMul1,
    kMul2,
    kMul3,
    kMul4,
    kSnMo,
    kSnMS,
    kSnMD,
    kSnpM,
    kFirstDisplay = 11,  // "SVM1" .. "SVM16"
    kFirstLight = 27,    // "SRL1" .. "SRL16"
    kFirstStep = 43,     // "V1_1" .. "V8_16"
  };
  // The display procedure leaves the display to the voices for this many units after they
  // refreshed it.
  static constexpr std::int64_t kDisplayHoldUnits = 8;

  Vendrak_Sequencer(AM_AudioMan* engine, const char* name, Vendrak_Osc* block, std::int32_t index);
  ~Vendrak_Sequencer() override;
  // Sequencer fronts alive in the process. [any]
  static std::int32_t liveCount() { return Vendrak_LiveCount<Vendrak_Sequencer>::count(); }

  // The block's address at the head of the parameter struct, where the procedure finds it.
  std::int32_t getParameterStructSize() override { return 16; }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] Stores the block's address for the procedure.
  void reset() override;
  void setupProcessRecord(AM_ProcessInfo* info) override;

  // [audio] Once per chunk: unless the voices updated the display within the last
  // kDisplayHoldUnits units, the display values follow "SnMo" and the step values. While no
  // editor is open (AM_ProcessInfo::displaysActive 0) the display rests, here and in the voices.
  static void displayProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                               AM_ProcessInfo* info);

 private:
  void publishBlock();
  std::atomic<bool> mMissingReported{false};
  Vendrak_LiveCount<Vendrak_Sequencer> mLive;
};

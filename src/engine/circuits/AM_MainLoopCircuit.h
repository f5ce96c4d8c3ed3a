#pragma once
// AM_MainLoopCircuit: the root of every engine's module tree, "main: Main Output".
//
// The engine creates it with its channel count and adds, in this order, the parameter manager
// (so that the manager's per-block step runs before every other module), the InterCom object,
// the stand-alone parameters when there is a stand-alone host, and the product's modules. Per
// chunk the engine calls its process procedure; once per control period its controlTick (which
// rebuilds the run list of every circuit below it).
//
// The main loop turns the four performance controls — mod wheel, pitch wheel and the two
// assignable controllers, which reach it through the MIDI event chain — into smoothed
// modulation sources "ModWhl", "PitchW", "CtrlA" and "CtrlB" (one modulation row each), and it
// owns three engine-wide parameters: "CcOp" (output level, 0 to 200 %), "RnDm" (random amount)
// and "RnDmB" (a button that randomizes every module by that amount). Its circuit parameters
// follow them, at own index + 3.
//
//   auto* root = new AM_MainLoopCircuit(engine, 2);
//   root->add(paraMan);
//   ...
//   root->controlTick(&rootEntry, info);                    // [audio] per control period
//   rootEntry.procedure(&offset, &count, &rootEntry, info); // [audio] per chunk
//   float gain = root->getOutputPercent() * 0.01f;
//
// Units: controller values 0 to 1 (pitch bend -1 to 1); slopes per control step of 4 frames;
// output and random amount in percent.
//
// Thread: construction and set-up on the engine's creating thread; the procedures, the lanes
// and the MIDI handler [audio]; parameter access [any] ("Randomize" acts on the thread that sets
// it); getOutputPercent [any].
#include <cstdint>
#include <optional>

#include "AM_CircuitObject.h"

class AM_MainLoopCircuit : public AM_CircuitObject {
 public:
  static constexpr std::int32_t kOwnParameterCount = 3;
  static constexpr std::int32_t kLaneCount = 4;  // ModWhl, PitchW, CtrlA, CtrlB
  enum Lane : std::int32_t { kModWheelLane = 0, kPitchWheelLane, kCtrlALane, kCtrlBLane };
  // Below this distance a lane lands on its target (the float with bits 0x38800200).
  static constexpr float kLaneSnap = 6.103888e-05f;

  // Lane state after the chunk position in the data block.
  struct LaneState {
    float targets[kLaneCount];
    float current[kLaneCount];
    float slopes[kLaneCount];  // per control step of 4 frames
  };
  // The main loop's values after the circuit's process list in the parameter block.
  struct Extension {
    float randomAmount;      // "Random"
    std::int32_t randomize;  // "Randomize"
    std::int32_t rowBase;    // the first of the four modulation rows
  };

  AM_MainLoopCircuit(AM_AudioMan* engine, std::int32_t channelCount);
  ~AM_MainLoopCircuit() override;

  std::int32_t getDataBlockSize() override;
  std::int32_t getParameterStructSize() override;
  // [any] Own parameters 0 to 2, then the circuit's.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  // The main procedure (selector 1) or the plain one (selector 0).
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  void setupProcessRecord(AM_ProcessInfo* info) override;
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override;
  // [audio] Mod wheel (type 3), pitch bend (2) and the controllers of "Control A" (16) and
  // "Control B" (17) set their lane's target to the event's second value.
  void handleMidiEvent(const AM_MidiEvent& event, std::int32_t source) override;

  std::int32_t getOwnParameterCount() const { return kOwnParameterCount; }
  void setProcessSelector(std::int32_t selector) { mProcessSelector = selector; }
  std::int32_t processSelector() const { return mProcessSelector; }
  // [any] 100 while the output is fixed, else the "Output" value.
  float getOutputPercent() const;
  void setFixedOutput(bool on) { mFixedOutput = on ? 1 : 0; }

  LaneState* laneState() const;
  Extension* extension() const;

  // The source index (which is also the modulation row) of a performance-control lane, once the
  // engine has numbered the tree; whatever its sources are called, so callers find them by this
  // id instead of by name.
  std::int32_t laneSource(Lane lane) const { return firstModSlot() + lane; }
  // [any] The main loop at the root of the module's tree, or null when the root is another kind.
  static AM_MainLoopCircuit* rootOf(AM_AudioObject* module);

 private:
  static void mainProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                            AM_ProcessInfo* info);
  static void plainProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info);
  // One call of the main procedure (kPlain false: its run list, publishing the children's
  // sources) or of the plain one (kPlain true: every child through runModule).
  template <bool kPlain>
  void run(std::int32_t* offset, std::int32_t* count, CircuitEntry* ownEntry, AM_ProcessInfo* info);
  // The lanes' smoothing for a call: the main procedure's (kPlain false: each lane steps toward
  // its target by the smoothing mode, lands on it within kLaneSnap and publishes its value) or
  // the plain one's (kPlain true: a lane off its target steps by the smooth mode's slope and stops
  // where it would pass it).
  template <bool kPlain>
  void smoothLanes(AM_ProcessInfo* info, std::int32_t offset, std::int32_t count);
  // The modulation row of lane j in the chunk, or null when the render record has none.
  float* laneRow(AM_ProcessInfo* info, std::int32_t lane, std::int32_t offset) const;

  float mOutputValue = 0.f;  // "Output"
  std::int32_t mProcessSelector = 1;
  std::uint8_t mFixedOutput = 0;
};

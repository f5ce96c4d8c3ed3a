#pragma once
// Vendrak_Lag: the parameter front of one lag pair of the oscillator block ("Lag1: Lag1", lag
// index 0): two one-pole smoothers of two patch signals, "Input" and "Input2", with one attack
// time (while the output rises) and one release time (while it falls). The block publishes the
// smoothed signals as "Lag1A" and "Lag1B" ("Lag2A", "Lag2B" for lag index 1). Its values live in
// the block's parameter record; the block's procedure computes the lags.
//
//   block->add(new Vendrak_Lag(engine, "Lag1: Lag1", block, 0));
//
// It publishes four parameters: its label has a record but is never registered, so no state
// carries it.
// Thread: construction [host]; parameter access [any].
#include <cstdint>
#include <optional>

#include "Vendrak_LiveCount.h"
#include "Vendrak_OscFront.h"

class Vendrak_Lag : public Vendrak_OscFront {
 public:
  static constexpr std::int32_t kParameterCount = 4;
  enum Parameter : std::int32_t { kInput, kInput2, kAttack, kRelease, kLabel };

  Vendrak_Lag(AM_AudioMan* engine, const char* name, Vendrak_Osc* block, std::int32_t lagIndex);
  ~Vendrak_Lag() override;
  // Lag fronts alive in the process. [any]
  static std::int32_t liveCount() { return Vendrak_LiveCount<Vendrak_Lag>::count(); }

  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;

 private:
  Vendrak_LiveCount<Vendrak_Lag> mLive;
};

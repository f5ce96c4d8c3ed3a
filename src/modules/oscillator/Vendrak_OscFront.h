#pragma once
// Vendrak_OscFront: what the parameter fronts of the oscillator block share. A front
// (Vendrak_ModOsc, Vendrak_Multiple, Vendrak_Filter, Vendrak_Lag, Vendrak_Sequencer) is a module
// without audio of its own (AM_TYPE_AudioProxy): it publishes parameters whose values live in its
// lane of the block's parameter record (Vendrak_OscParams), where the block's procedure reads
// them. Its patch selectors range over the block's patch-source list and show its names.
//
//   class Vendrak_Lag : public Vendrak_OscFront { ... };
//   block->add(new Vendrak_Lag(engine, "Lag1: Lag1", block, 0));
//
// Thread: construction on the thread that builds the engine [host]; the parameter access [any].
#include <cstdint>

#include "AM_AudioObject.h"
#include "ParameterInfo.h"
#include "Vendrak_Osc.h"

class Vendrak_OscFront : public AM_AudioObject {
 public:
  // labelFormat: a "%d" text formatted with lane + 1 ("OSC %d" gives "OSC 1" for lane 0).
  Vendrak_OscFront(AM_AudioMan* engine, const char* name, Vendrak_Osc* block, std::int32_t lane,
                   std::int32_t parameterCount, const char* labelFormat);

  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }

  Vendrak_Osc* block() const { return mBlock; }
  std::int32_t lane() const { return mLane; }
  const char* label() const { return mLabel; }

 protected:
  // The block's parameter record, or null before the engine hands out memory.
  Vendrak_OscParams* record() const { return mBlock ? mBlock->params() : nullptr; }
  // A patch selector's record as the front publishes it: id k and the maximum the block's
  // patch-source count minus 1 (the stored tables hold 0).
  ParameterInfo patchSelector(ParameterInfo stored, std::int32_t k) const;
  // The block's patch-source list as value names; answers the count.
  std::int32_t patchNames(ValueNameView& names) const;
  // The value location of parameter `index` when the front's parameters are the given
  // four-lane arrays of the record, in parameter order: the front's lane of the index-th array;
  // null for an index past them or before the engine hands out memory.
  template <class Record, class... Lanes>
  void* laneField(std::int32_t index, Lanes Record::*... arrays) const {
    Record* p = static_cast<Record*>(record());
    if (!p || mLane < 0 || mLane > 3) return nullptr;
    void* found = nullptr;
    std::int32_t k = 0;
    ((found = k++ == index ? static_cast<void*>(&(p->*arrays)[mLane]) : found), ...);
    return found;
  }

  Vendrak_Osc* mBlock = nullptr;
  std::int32_t mLane = 0;
  char mLabel[32] = {};
};

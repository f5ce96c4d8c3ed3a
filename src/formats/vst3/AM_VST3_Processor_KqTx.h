#pragma once
// AM_VST3_Processor_KqTx: the instrument's VST 3 object, the wrapper over the product engine
// with the plug-in id "KqTx". It adds nothing else.
//
// Thread: as AM_VST3_Processor.
#include "AM_VST3_Processor.h"

class AM_VST3_Processor_KqTx final : public AM_VST3_Processor {
 public:
  AM_VST3_Processor_KqTx();

  // The factory's create function: a new object with one reference.
  static vst3::FUnknown* create();

 protected:
  AM_AudioMan* createEngine(std::uint32_t pluginId) override;
};

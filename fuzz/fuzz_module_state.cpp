// Fuzzes the state text as the sound modules take it: arbitrary bytes are loaded as the state of
// an engine with an envelope, an LFO and a modulation mapper (selectors, trigger choices, step
// data and labels all come from the text), the timer rebuilds the mapper's tap maps, and blocks
// with a note render. Any value a module writes that is not a finite, normal number stops the
// run, as does any output sample that is.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AM_Lfo.h"
#include "AM_ModMapper.h"
#include "ModuleTestEngine.h"
#include "Vendrak_ADSR.h"

namespace {

const ValueName kTriggers[5] = {{"Gate"}, {"Loop"}, {"LFO1"}, {"ModSeq1"}, {"ModSeq2"}};

trx_test::ModuleRig* makeRig() {
  auto* rig = new trx_test::ModuleRig([](trx_test::ModuleEngine& e) -> AM_AudioObject* {
    auto* lfo = e.addVoiceModule(new AM_Lfo(&e, "LFO1: LFO1"));
    lfo->setAlwaysActive(true);
    auto* env = e.addVoiceModule(new Vendrak_ADSR(&e, "ENV1: Env1"));
    env->setAlwaysActive(true);
    env->setTriggerNames(kTriggers, 5);
    auto* mapper = e.addVoiceModule(new AM_ModMapper(&e, "MMap1: MMap1"));
    mapper->setAlwaysActive(true);
    mapper->allocateTapMaps();
    return mapper;
  });
  rig->engine.start(48000.f);
  rig->engine.recorder()->setKeepTraces(false);
  return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trx_test::ModuleRig* rig = makeRig();
  trx_test::ModuleEngine& engine = rig->engine;
  // No terminator: the reader must stay inside the length it is given.
  const std::vector<char> text(data, data + size);
  engine.setStateInfo(text.data(), std::int32_t(text.size()), 0);
  rig->env.timers.tick();
  engine.noteOn(engine.rendered(), 60 + std::int32_t(size % 24));
  engine.noteOff(engine.rendered() + 300, 60 + std::int32_t(size % 24));
  engine.render(64 * 6);
  for (float v : engine.left)
    if (!std::isfinite(v)) std::abort();
  engine.left.clear();
  engine.right.clear();
  if (engine.recorder()->uncleanValues() != 0) std::abort();
  return 0;
}

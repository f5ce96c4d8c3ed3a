// Fuzzes the preset/state text reader: arbitrary bytes are read into an engine with modules of
// every value kind (mode from the first byte), then the state is taken again so that whatever
// the reader left behind also goes through the writer. Every other input goes through the host's
// entry instead (the engine's setStateInfo, which every host state call and preset load runs:
// the check of the text, then the reader).
//
// Texts whose time grows faster than their length hide in long repetitive texts, which random
// mutation of short inputs never reaches: the first byte also asks for the rest of the input to
// be repeated up to 16 KB, 256 KB or 1 MB. scripts/fuzz runs the target with a per-input time
// limit (fuzz/fuzz_state_text.flags), so that such a text fails as a timeout.
#include <cstdint>
#include <vector>

#include "AM_ParaMan.h"
#include "StateEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trx_test::StateEngine* engine = new trx_test::StateEngine();
  if (size < 2) return 0;
  const std::int32_t mode = data[0] % 3;
  constexpr std::size_t kGrowTo[4] = {0, 16 * 1024, 256 * 1024, 1024 * 1024};
  const std::size_t growTo = kGrowTo[(data[0] / 3) % 4];
  const bool hostEntry = (data[0] / 12) % 2 == 1;
  // No terminator: the reader must stay inside the length it is given.
  std::vector<char> text(data + 1, data + size);
  const std::size_t body = text.size();
  while (text.size() < growTo) text.insert(text.end(), text.begin(), text.begin() + long(body));
  AM_ParaMan* pm = engine->pm;
  if (mode == 2) {
    pm->setParam(engine->coreIndex(AM_CoreParameterTable::kSelMod),
                 float(engine->osc2->getModuleId()), 44100.f, true);
  }
  if (hostEntry)
    engine->engine.setStateInfo(text.data(), std::int32_t(text.size()), std::uint8_t(mode == 1));
  else
    pm->setState(text.data(), text.size(), mode);
  pm->setParam(engine->coreIndex(AM_CoreParameterTable::kSelMod), 0.f, 44100.f, true);
  std::int32_t stateSize = 0;
  pm->getState(stateSize, 0, nullptr);
  pm->getBinaryState(stateSize);
  return 0;
}

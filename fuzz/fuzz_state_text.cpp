// Fuzzes the preset/state text reader: arbitrary bytes are read into an engine with modules of
// every value kind (mode from the first byte), then the state is taken again so that whatever
// the reader left behind also goes through the writer.
#include <cstdint>
#include <vector>

#include "AM_ParaMan.h"
#include "StateEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trx_test::StateEngine* engine = new trx_test::StateEngine();
  if (size < 1) return 0;
  const std::int32_t mode = data[0] % 3;
  // No terminator: the reader must stay inside the length it is given.
  const std::vector<char> text(data + 1, data + size);
  AM_ParaMan* pm = engine->pm;
  if (mode == 2) {
    pm->setParam(engine->coreIndex(AM_CoreParameterTable::kSelMod),
                 float(engine->osc2->getModuleId()), 44100.f, true);
  }
  pm->setState(text.data(), text.size(), mode);
  pm->setParam(engine->coreIndex(AM_CoreParameterTable::kSelMod), 0.f, 44100.f, true);
  std::int32_t stateSize = 0;
  pm->getState(stateSize, 0, nullptr);
  pm->getBinaryState(stateSize);
  return 0;
}

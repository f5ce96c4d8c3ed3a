#pragma once
// Makes the instrument's built-in default state text: the product engine is built without its
// default state, the values of DefaultStateValues.h are loaded into it, the engine writes its
// state (every parameter, the data blocks of the modules from their own defaults in the packed
// section), and the text gets the product family's layout (Trommelux_DefaultStateLayout.h). Used by
// trommelux-default-state and by the test that keeps the committed text current.
#include <cstring>
#include <string>
#include <string_view>

#include "DefaultStateValues.h"
#include "ProcessRandom.h"
#include "Trommelux_AudioMan.h"
#include "Trommelux_DefaultStateLayout.h"

namespace TrommeluxDefaults {

class BareEngine : public Trommelux_AudioMan {
 protected:
  void loadDefaultState() override {}
};

// The text, or empty with a reason. The same in any process: the modulation mapper draws its
// steps (which the packed section carries) from the process-wide generator, so the generator
// starts from its state at load, as in a fresh process, whatever drew from it before.
inline std::string makeDefaultState(std::string& error) {
  ProcessRandom::resetForTesting();
  BareEngine engine;
  engine.engage();
  if (!engine.setStateInfo(kValues.data(), std::int32_t(kValues.size()), 0)) {
    error = "the engine refused the default values";
    return {};
  }
  std::int32_t length = 0;
  const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
  if (!state) {
    error = "the engine wrote no state";
    return {};
  }
  return productLayout(
      std::string_view(state->data(), ::strnlen(state->data(), std::size_t(length))));
}

}  // namespace TrommeluxDefaults

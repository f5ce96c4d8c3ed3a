#pragma once
// A view interface whose engine state is the text last handed to it (setStateInfo) and whose
// host-format preset file is "FXP:" followed by that state, with the extension "fxp": enough
// for the preset list to load presets and save them again in another format, and for a test to
// see which state each file carries.
#include <cstdint>
#include <string>

#include "ViewTestSupport.h"

namespace trx_test {

class EchoStateInterface : public view_test::TestInterface {
 public:
  using view_test::TestInterface::TestInterface;
  std::string getStateInfo(const char*) override { return state; }
  void setStateInfo(const void* data, std::int32_t size, const char*) override {
    state.assign(static_cast<const char*>(data), std::size_t(size));
  }
  std::string getPresetFileChunk() override { return state.empty() ? "" : "FXP:" + state; }
  const char* getPresetExtension() const override { return "fxp"; }
  std::string state = "#AM=Trommelux\n";
};

}  // namespace trx_test

// A deliberately broken VST3 build for the checking host's own tests: the real instrument, except
// that its edit controller answers every parameter from a copy it takes on the first read and
// refreshes only on its own edits, so after a state load it reports stale values. E27 must fail
// on it. Built with TRX_BROKEN_CORNERS instead, the controller is right, but with Output at the top
// of its range whatever sounds comes out as infinity: C15 must fail on it, which it can only when
// its corners sound.
#include <cmath>
#include <limits>
#include <unordered_map>

#include "AM_VST3_Factory.h"
#include "AM_VST3_Processor.h"
#include "Trommelux_AudioMan.h"

namespace {

#ifdef TRX_BROKEN_CORNERS
class BrokenProduct final : public AM_VST3_Processor {
 public:
  BrokenProduct() : AM_VST3_Processor(Trommelux::kPluginId) {}
  static vst3::FUnknown* create() { return static_cast<vst3::IComponent*>(new BrokenProduct()); }

  vst3::tresult process(vst3::ProcessData& data) override {
    const vst3::tresult result = AM_VST3_Processor::process(data);
    if (getParamNormalized(0) < 0.999 || data.numOutputs < 1 || !data.outputs[0].channelBuffers32)
      return result;
    for (vst3::int32 c = 0; c < data.outputs[0].numChannels; ++c)
      for (vst3::int32 k = 0; k < data.numSamples; ++k) {
        float& sample = data.outputs[0].channelBuffers32[c][k];
        if (std::fabs(sample) > 1e-3f) sample = std::numeric_limits<float>::infinity();
      }
    return result;
  }

 protected:
  AM_AudioMan* createEngine(std::uint32_t pluginId) override {
    return new Trommelux_AudioMan(pluginId);
  }
};
#else
class StaleController final : public AM_VST3_Processor {
 public:
  StaleController() : AM_VST3_Processor(Trommelux::kPluginId) {}
  static vst3::FUnknown* create() { return static_cast<vst3::IComponent*>(new StaleController()); }

  vst3::ParamValue getParamNormalized(vst3::ParamID id) override {
    const auto known = mShown.find(id);
    if (known != mShown.end()) return known->second;
    return mShown[id] = AM_VST3_Processor::getParamNormalized(id);
  }
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override {
    mShown[id] = value;
    return AM_VST3_Processor::setParamNormalized(id, value);
  }

 protected:
  AM_AudioMan* createEngine(std::uint32_t pluginId) override {
    return new Trommelux_AudioMan(pluginId);
  }

 private:
  std::unordered_map<vst3::ParamID, vst3::ParamValue> mShown;
};
using BrokenProduct = StaleController;
#endif

}  // namespace

#define TRX_EXPORT extern "C" __attribute__((visibility("default")))

TRX_EXPORT bool ModuleEntry(void* handle) { return AM_VST3_Module::enter(handle); }
TRX_EXPORT bool ModuleExit() { return AM_VST3_Module::exit(); }
TRX_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  Trommelux::installDefinitionTable();
  return AM_VST3_Factory::get(&BrokenProduct::create, Trommelux::kPluginId);
}

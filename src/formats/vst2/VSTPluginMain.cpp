// The shared object's entry points, the only symbols it exports (exports.map): VSTPluginMain,
// and the same function under the name main, which older Linux hosts and scanners look for.
// Everything else of the library stays inside, so two builds of the instrument (VST2 and VST3)
// loaded into one host process never bind to each other's code.
#include "AM_VST_Entry.h"
#include "Trommelux_AudioMan.h"

namespace {

AM_AudioMan* createProductEngine(std::uint32_t pluginId) {
  return new Trommelux_AudioMan(pluginId);
}

}  // namespace

// The number a build carries (also in the render entry's name).
extern "C" std::int32_t getBuildNo() { return AM_VST_base::getBuildNo(); }

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(
    vst2::audioMasterCallback audioMaster) {
  return createVstEffect(audioMaster, &createProductEngine, Trommelux::kPluginId);
}

// "main" cannot be declared as a C++ function of this type; the assembler name gives the entry
// its second symbol.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* vstMainEntry(
    vst2::audioMasterCallback audioMaster) __asm__("main");
extern "C" vst2::AEffect* vstMainEntry(vst2::audioMasterCallback audioMaster) {
  return VSTPluginMain(audioMaster);
}

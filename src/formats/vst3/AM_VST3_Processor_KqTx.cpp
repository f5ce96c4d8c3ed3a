/*
 * Binds the shared VST 3 wrapper to one engine: create() hands out the object, and createEngine()
 * supplies its Trommelux_AudioMan.
 */
#include "AM_VST3_Processor_KqTx.h"

#include "Trommelux_AudioMan.h"

AM_VST3_Processor_KqTx::AM_VST3_Processor_KqTx() : AM_VST3_Processor(Trommelux::kPluginId) {}

vst3::FUnknown* AM_VST3_Processor_KqTx::create() {
  return static_cast<vst3::IComponent*>(new AM_VST3_Processor_KqTx());
}

AM_AudioMan* AM_VST3_Processor_KqTx::createEngine(std::uint32_t pluginId) {
  return new Trommelux_AudioMan(pluginId);
}

#pragma once
// The VST2 entry: what VSTPluginMain (and its second name main) does for a host, apart from the
// product it makes. The shared object's own entry file passes the product's engine factory and
// plug-in id.
//
// Thread: [host].
#include <cstdint>

#include "AM_VST_base.h"

// Asks the host for its VST version (no effect for a host that answers 0), creates the effect
// and answers its record; null when the host gave no callback or creation failed (logged).
vst2::AEffect* createVstEffect(vst2::audioMasterCallback audioMaster,
                               AM_VST_base::EngineFactory createEngine, std::uint32_t pluginId);

#include "AM_VST_Entry.h"

#include "AM_EntryGuard.h"
#include "AM_VST_Edit.h"
#include "AM_VST_Editor.h"

vst2::AEffect* createVstEffect(vst2::audioMasterCallback audioMaster,
                               AM_VST_base::EngineFactory createEngine, std::uint32_t pluginId) {
  return AM_STD::guardedCall(
      "VSTPluginMain",
      [&]() -> vst2::AEffect* {
        if (!audioMaster) return nullptr;
        if (audioMaster(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.f) == 0) return nullptr;
        auto* effect = new AM_VST_Edit(audioMaster, createEngine, pluginId);
        // The editor lives as long as the effect; its window only while the host has it open.
        effect->setEditor(new AM_VST_Editor(effect));
        return effect->getAeffect();
      },
      static_cast<vst2::AEffect*>(nullptr));
}

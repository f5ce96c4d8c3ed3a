#pragma once
// A patch of three sources and three inputs for the cable tests: output jacks "Wire@LFO1",
// "Wire@LFO2", "Wire@Env1" in a row at the top; input jacks "OscIn", "FltIn", "AmpIn" below,
// bound to the selectors "Src" of modules "Osc", "Flt", "Amp" (values 0..4: none, LFO1, LFO2,
// Env1, Env2 - no jack stands for Env2; automatable, so the host hears them inside edits); module
// "PCore" holds the texts "WireSequence" and "WireColorMap" (2,048 bytes each). With boss = true
// "OscIn" binds them (the description's boss); otherwise the first jack given a colour adopts them.
#include <algorithm>
#include <cstring>
#include <string>

#include "AM_PatchingControls.h"
#include "AM_ViewMessages.h"
#include "AM_View_WireIn.h"
#include "AM_View_WireOut.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "WireDrawing.h"

namespace wire_test {

struct WireIndices {
  std::int32_t osc = -1, flt = -1, amp = -1, sequence = -1, colours = -1;
};

inline std::string wireDescription(bool boss) {
  std::string d =
      "CONTROL type='Wire Out' name='Wire@LFO1' bounds='20 20 24 24' parent='root'\n"
      "CONTROL type='Wire Out' name='Wire@LFO2' bounds='160 20 24 24' parent='root'\n"
      "CONTROL type='Wire Out' name='Wire@Env1' bounds='300 20 24 24' parent='root'\n"
      "CONTROL type='Wire In' name='OscIn' bounds='40 200 24 24' parent='root'\n"
      "CONTROL type='Wire In' name='FltIn' bounds='180 230 24 24' parent='root'\n"
      "CONTROL type='Wire In' name='AmpIn' bounds='320 260 24 24' parent='root'\n"
      "PARAMETER control='OscIn' port='Wire Param' module='Osc' parameter='Src'\n"
      "PARAMETER control='FltIn' port='Wire Param' module='Flt' parameter='Src'\n"
      "PARAMETER control='AmpIn' port='Wire Param' module='Amp' parameter='Src'\n";
  if (boss)
    d += "PARAMETER control='OscIn' port='WireSeqText' module='PCore' parameter='WSeq'\n"
         "PARAMETER control='OscIn' port='WireColourText' module='PCore' parameter='Cmap'\n";
  return d;
}

inline constexpr std::uint32_t kSelector = k_modSource | k_automatable;

struct WireLookReset {
  WireLookReset() {
    WireLook::reset();
    AM_View_WireIn::sGestureRunning = false;
    AM_View_WireIn::sColourCounter = 0;
    AM_View_WireIn::sCloning = false;
    AM_View_WireIn::sNewCableFromInput = false;
  }
  ~WireLookReset() { WireLook::reset(); }
};

struct WireDesk : WireLookReset, WireIndices, trx_test::EditorBench<input_test::RecordingViewMan> {
  // textSize: the maximum (bytes) of the two text parameters.
  explicit WireDesk(bool boss = true, bool texts = true, float textSize = 2048)
      : EditorBench(
            {.width = 400,
             .height = 320,
             .product = "WireDesk",
             .module = "Osc",
             .registerTypes = &registerPatchingControlTypes,
             .build = [this, texts, textSize](view_test::TestProvider& p, std::int32_t m) {
               const std::vector<std::string> names{"none", "LFO1", "LFO2", "Env1", "Env2"};
               osc = p.addParameter(m, "Src", "OscSource", k_int, 0, 4, 0, kSelector);
               p.setValueNames(osc, names);
               flt = p.addParameter(p.addModule("Flt"), "Src", "FltSource", k_int, 0, 4, 0,
                                    kSelector);
               p.setValueNames(flt, names);
               amp = p.addParameter(p.addModule("Amp"), "Src", "AmpSource", k_int, 0, 4, 0,
                                    kSelector);
               p.setValueNames(amp, names);
               if (!texts) return;
               const std::int32_t core = p.addModule("PCore");
               sequence = p.addParameter(core, "WSeq", "WireSequence", k_chunkText, 0, textSize, 0);
               colours = p.addParameter(core, "Cmap", "WireColorMap", k_chunkText, 0, textSize, 0);
             }}) {
    editRoot->setEditable(false);
    parse(wireDescription(boss && texts));
    oscIn = jack("OscIn");
    fltIn = jack("FltIn");
    ampIn = jack("AmpIn");
  }
  AM_View_WireIn* jack(const char* name) { return dynamic_cast<AM_View_WireIn*>(find(name)); }
  AM_View_WireOut* source(const char* name) { return dynamic_cast<AM_View_WireOut*>(find(name)); }
  // The setup is loaded: message 74 to every object of the editor.
  void setupLoaded() {
    viewMan->objectHost()->broadcast(nullptr, 0, AM_ViewMessage::kViewInitialized, 0, nullptr);
  }
  // A value from outside the editor (a preset, the host, undo).
  void hostSets(std::int32_t index, float value) {
    provider.value(index) = value;
    viewInterface.extern_setParameter(index, &provider.value(index), false);
  }
  void hostSetsText(std::int32_t index, const std::string& text) {
    std::string padded = text;
    padded.resize(std::max<std::size_t>(text.size() + 1, std::size_t(1) << 20), '\0');
    provider.setChunk(index, padded.data());
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  std::string text(std::int32_t index) {
    const char* chunk = static_cast<const char*>(provider.valuePointer(index));
    const ParameterInfo* record = viewInterface.getParameterInfo(index, false);
    return std::string(chunk, strnlen(chunk, std::size_t(record->maxValue)));
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i)
      if (oscIn) oscIn->timer();
  }
  AM_View_WireIn* oscIn = nullptr;
  AM_View_WireIn* fltIn = nullptr;
  AM_View_WireIn* ampIn = nullptr;
};

}  // namespace wire_test

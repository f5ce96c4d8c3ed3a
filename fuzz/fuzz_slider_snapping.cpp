// Fuzzes a slider's Snapping data block, which presets and host state deliver: the block reader
// on the raw bytes at their exact size, then the bytes as the chunk value (of a random declared
// size) of a slider that is alt-dragged, context-clicked with a random "set to" choice and drawn.
// The value must stay finite and within the range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_StandardControls.h"
#include "AM_View_Slider.h"
#include "InputTestSupport.h"

namespace {

class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietOutput quiet;
  AM_Platform::installDebugOutput(&quiet);
  registerStandardControlTypes();
  {
    std::vector<std::uint8_t> exact(data, data + size);
    SliderSnapPoints snap;
    snap.read(exact.data(), exact.size());
    for (std::int32_t i = 0; i < snap.count(); ++i)
      if (std::strlen(snap.at(i)->name) > 20 || !(snap.at(i)->position >= 0.0f)) std::abort();
    if (!std::isfinite(snap.snap(4.5f, 0.0f, 10.0f))) std::abort();
  }
  if (size < 4) return 0;
  // The declared chunk size: 1 to 1024 bytes.
  const float declared = float(1 + ((data[0] | (data[1] << 8)) % 1024));
  const float x = float(data[2] % 220) - 10.0f;
  const std::int32_t choice = data[3] % 24;

  AM_MemoryContext screen(240, 40);
  view_test::TestProvider provider;
  view_test::TestInterface viewInterface(&provider);
  const std::int32_t module = provider.addModule("Mod");
  const std::int32_t value = provider.addParameter(module, "Val", "Value", k_float, 0, 10, 5);
  const std::int32_t snapping =
      provider.addParameter(module, "Snap", "Snapping", k_chunk, 0, declared, 0);
  auto viewMan = std::make_unique<input_test::RecordingViewMan>(&viewInterface, &screen);
  viewMan->registerVocabulary();
  AM_View_Pane* root = viewMan->createEditRoot(AM_Rect{0, 0, 240, 40});
  root->setVisible(true, AM_ViewControl::kAllLayers, false);
  root->setEditable(false);
  viewInterface.attachViewMan(viewMan.get());
  const AM_Rect bounds{0, 0, 200, 20};
  auto* slider = dynamic_cast<AM_View_Slider*>(viewMan->createControl("Slider", &bounds));
  if (!slider) std::abort();
  viewMan->getRootView()->addChild(slider, AM_ViewControl::kAllLayers, false);
  slider->setVisible(true, AM_ViewControl::kAllLayers, false);
  slider->setEditable(false);
  slider->setProperty("direction", 0, "horizontal");
  slider->connectParameterPort(0, viewInterface.getParameterInfo(value, false));
  slider->connectParameterPort(2, viewInterface.getParameterInfo(snapping, false));
  // The engine's bytes: the input after its header, zero-filled or cut to the declared size.
  auto* chunk = static_cast<char*>(provider.valuePointer(snapping));
  const std::size_t bytes = std::min<std::size_t>(size - 4, std::size_t(declared));
  std::memcpy(chunk, data + 4, bytes);
  viewInterface.extern_setParameter(snapping, chunk, false);

  viewMan->handleMouseDown({100, 10}, 8);
  viewMan->handleMouseDrag({x, 10});
  viewMan->handleMouseUp({x, 10});
  viewMan->menuChoices.push_back(choice);
  viewMan->handleMouseDown({x, 10}, 2);
  viewMan->handleMouseUp({x, 10});
  viewMan->redrawAll();
  const float v = provider.value(value);
  if (!std::isfinite(v) || v < 0.0f || v > 10.0f) std::abort();
  viewMan->beforeDelete();
  return 0;
}

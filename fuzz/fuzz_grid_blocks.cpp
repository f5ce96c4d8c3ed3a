// Fuzzes the data blocks that presets, host state and the engine hand to the grid, the meter and
// the keyboards: the first input byte picks a parameter size (short, exact, long), the rest is
// the block. The block goes through the parameter as the engine sets it, then the grid is
// clicked, dragged and drawn over what it took, a meter reads the same bytes as its level
// records and a KeyboardV2 as its held-key bitmap, and both draw them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "AM_StandardControls.h"
#include "AM_View_Grid.h"
#include "AM_View_Keyboard.h"
#include "AM_View_Meter.h"
#include "ViewTestSupport.h"

namespace {

constexpr std::int32_t kSizes[] = {4, 40, 780, 2000};

struct Fixture {
  explicit Fixture(std::int32_t bytes) : screen(300, 200), vi(&provider) {
    registerStandardControlTypes();
    const std::int32_t fx = provider.addModule("Fx");
    grid = provider.addParameter(fx, "Grid", "Grid", k_chunkGrid, 0, float(bytes), 0);
    levels = provider.addParameter(fx, "MM", "Levels", k_chunkArray, 0, float(bytes), 0);
    keys = provider.addParameter(fx, "KeyP", "Keys", k_chunkArray, 0, float(bytes), 0);
    meter = provider.addParameter(fx, "KMtr", "Key meter", k_meter, -1000, 1000, 0);
    for (const char* name : {"Dly1", "Rev1", "Chr1"}) provider.addModule(name);
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, 300, 200});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    vi.attachViewMan(viewMan.get());
    const std::string setup =
        "CONTROL type='Rack' name='R' bounds='200 0 100 200' parent='root'\n"
        "PROPERTY control='R' name='layer' id='0' value='Dly1'\n"
        "CONTROL type='Pane' name='P' bounds='0 0 90 40' parent='R' layerMask='1'\n"
        "CONTROL type='Grid' name='G' bounds='0 0 160 120' parent='root'\n"
        "PARAMETER control='G' port='Grid Structure' module='Fx' parameter='Grid'\n"
        "PROPERTY control='G' name='clientRack' id='1' value='R'\n"
        "CONTROL type='Meter' name='M' bounds='0 150 160 20' parent='root'\n"
        "PARAMETER control='M' port='MultiMeter' module='Fx' parameter='MM'\n"
        "PARAMETER control='M' port='SurroundVU' module='Fx' parameter='MM'\n"
        "CONTROL type='KeyboardV2' name='K' bounds='0 120 300 60' parent='root'\n"
        "PARAMETER control='K' port='KeyPressed' module='Fx' parameter='KeyP'\n"
        "PARAMETER control='K' port='KeyMeter' module='Fx' parameter='KMtr'\n"
        "PARAMETER control='K' port='VelMeter' module='Fx' parameter='KMtr'\n";
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    g = dynamic_cast<AM_View_Grid*>(AM_ViewControl::findControlByName(viewMan->getRoot(), "G"));
    m = dynamic_cast<AM_View_Meter*>(AM_ViewControl::findControlByName(viewMan->getRoot(), "M"));
    k = dynamic_cast<AM_View_KeyboardV2*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "K"));
    if (!g || !m || !k) std::abort();
    g->setFlags(g->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  std::int32_t grid = -1, levels = -1, keys = -1, meter = -1;
  AM_View_KeyboardV2* k = nullptr;
  AM_View_Grid* g = nullptr;
  AM_View_Meter* m = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static Fixture* fixtures[4] = {};
  const std::size_t pick = data[0] % 4;
  if (!fixtures[pick]) fixtures[pick] = new Fixture(kSizes[pick]);
  Fixture& f = *fixtures[pick];
  ++data;
  --size;
  for (std::int32_t index : {f.grid, f.levels, f.keys}) {
    auto* chunk = static_cast<std::uint8_t*>(f.provider.valuePointer(index));
    const std::size_t n = std::size_t(kSizes[pick]);
    std::memset(chunk, 0, n);
    std::memcpy(chunk, data, std::min(size, n));
    f.vi.extern_setParameter(index, chunk, false);
  }
  for (int i = 0; i < 5; ++i) f.m->timer();
  // The engine's key meter, from the block's first bytes as a float (any value, NaN included).
  float key = 0.0f;
  std::memcpy(&key, data, std::min<std::size_t>(size, sizeof key));
  f.provider.value(f.meter) = key;
  f.k->timer();
  f.k->setParameterValue(AM_View_KeyboardBase::kKeyMeter, &key);
  f.k->setParameterValue(AM_View_KeyboardBase::kVelMeter, &key);
  // Presses, drags and releases over the whole grid and a little beyond.
  for (float x = -8.0f; x < 176.0f; x += 41.0f)
    for (float y = -8.0f; y < 136.0f; y += 31.0f) {
      f.g->mouseDown({x, y}, std::uint32_t(std::int32_t(x + y) & 8));
      f.g->mouseDrag({x + 45.0f, y + 33.0f}, 0);
      f.g->mouseUp({x + 45.0f, y + 33.0f}, 0);
      f.g->mouseDoubleClick({y, x}, 0);
    }
  f.viewMan->redrawAll();
  return 0;
}

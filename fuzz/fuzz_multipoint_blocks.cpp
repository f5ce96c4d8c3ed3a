// Fuzzes the blocks that presets and host state hand to the multi-point wave editor: the first
// input byte picks the curve and wavetable parameters' sizes (0 to 16 KB, the exact layouts among
// them), the second the mode and a menu command, the third the point count written into the
// curve block (-5 .. 100) and the fourth the "Select" value (-3 .. 40); the rest fills the curve
// block, then the wavetable block. The editor and its order strip then draw, the editor takes
// one drag and one menu command, and the strip loads its miniatures. The editor's point count
// must stay within 4 .. 32 and every block it sends must hold numbers within their ranges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MenuCommand.h"
#include "AM_MultipointWaves.h"
#include "AM_StandardControls.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_MultiOrder.h"
#include "AM_View_Multipoint.h"
#include "ViewTestSupport.h"

namespace {

constexpr std::int32_t kSizes[] = {0, 4, 100, 8192, 8196, 12000, 16384};
constexpr std::int32_t kCommands[] = {32, 33, 35, 36, 40, 41, 42, 45, 46, 50, 51, 52, 7};

struct Fixture {
  Fixture(std::int32_t curveBytes, std::int32_t tableBytes) : screen(260, 160), vi(&provider) {
    registerStandardControlTypes();
    registerCurveControlTypes();
    const std::int32_t m = provider.addModule("Osc1");
    curve =
        provider.addParameter(m, "Crv", "Curve", 0x204, 0, float(curveBytes), 0, k_notifyModule);
    table =
        provider.addParameter(m, "Tbl", "Tables", 0x404, 0, float(tableBytes), 0, k_notifyModule);
    select = provider.addParameter(m, "Sel", "Select", k_float, 0, 15, 0);
    mode = provider.addParameter(m, "Mode", "Mode", k_int, 0, 3, 0);
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, 260, 160});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    vi.attachViewMan(viewMan.get());
    const std::string setup =
        "COLOUR name='c' rgba='808080ff'\n"
        "CONTROL type='MultiPoint' name='P' bounds='4 4 210 110' parent='root'\n"
        "PARAMETER control='P' port='Curve' module='Osc1' parameter='Crv'\n"
        "PARAMETER control='P' port='Wavetables' module='Osc1' parameter='Tbl'\n"
        "PARAMETER control='P' port='Select' module='Osc1' parameter='Sel'\n"
        "PARAMETER control='P' port='Mode' module='Osc1' parameter='Mode'\n"
        "CONTROL type='MultiOrder' name='O' bounds='4 120 232 16' parent='root'\n"
        "PROPERTY control='O' name='clientmultipoint' id='1' value='P'\n";
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    p = dynamic_cast<AM_View_Multipoint*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "P"));
    o = dynamic_cast<AM_View_MultiOrder*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "O"));
    if (!p || !o || o->editor() != p) std::abort();
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(p), static_cast<AM_ViewControl*>(o)}) {
      c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
      for (std::int32_t slot = 0; slot < c->getNumColourSlots(); ++slot)
        c->setColour(viewMan->findColour("c"), slot);
    }
  }
  void check(std::int32_t curveBytes, std::int32_t tableBytes) {
    const MultipointCurves& c = p->curves();
    if (c.count < 4 || c.count > 32) std::abort();
    for (const auto& row : p->tables().w)
      for (float v : row)
        if (!(v >= -1.0f && v <= 1.0f)) std::abort();
    if (curveBytes >= 8196) {
      MultipointCurves sent;
      std::memcpy(&sent, provider.valuePointer(curve), sizeof sent);
      if (sent.count < 4 || sent.count > 32) {
        // Only a block the editor never sent back may hold another count.
        for (const auto& entry : vi.sent)
          if (entry.first == curve) std::abort();
      }
    }
    (void)tableBytes;
  }
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  std::int32_t curve = -1, table = -1, select = -1, mode = -1;
  AM_View_Multipoint* p = nullptr;
  AM_View_MultiOrder* o = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  constexpr std::size_t kCount = std::size(kSizes);
  static Fixture* fixtures[kCount * kCount] = {};
  const std::size_t pick = data[0] % (kCount * kCount);
  const std::int32_t curveBytes = kSizes[pick % kCount], tableBytes = kSizes[pick / kCount];
  if (!fixtures[pick]) fixtures[pick] = new Fixture(curveBytes, tableBytes);
  Fixture& f = *fixtures[pick];
  f.vi.sent.clear();
  AM_View_Multipoint::resetSharedState();
  // The blocks, with the count written where the layout keeps it.
  auto* curve = static_cast<std::uint8_t*>(f.provider.valuePointer(f.curve));
  auto* table = static_cast<std::uint8_t*>(f.provider.valuePointer(f.table));
  const std::size_t rest = size - 4;
  if (curve && curveBytes > 0) {
    std::memset(curve, 0, std::size_t(curveBytes));
    std::memcpy(curve, data + 4, std::min(rest, std::size_t(curveBytes)));
    const std::int32_t count = std::int32_t(data[2] % 106) - 5;
    if (curveBytes >= 8196) std::memcpy(curve + 8192, &count, 4);
    f.vi.extern_setParameter(f.curve, curve, false);
  }
  if (table && tableBytes > 0) {
    std::memset(table, 0, std::size_t(tableBytes));
    const std::size_t skip = std::min(rest, std::size_t(std::max(curveBytes, 0)));
    std::memcpy(table, data + 4 + skip, std::min(rest - skip, std::size_t(tableBytes)));
    f.vi.extern_setParameter(f.table, table, false);
  }
  float select = float(data[3] % 44) - 3.0f + float(data[3] >> 6) * 0.3f;
  f.p->setParameterValue(AM_View_Multipoint::kSelect, &select);
  float mode = float(data[1] % 5);
  f.p->setParameterValue(AM_View_Multipoint::kMode, &mode);
  f.viewMan->redrawAll();
  // One drag from a point of the data across and beyond the editor, with modifiers.
  const float x = float(data[1] >> 3) * 8.0f - 20.0f, y = float(data[2] >> 3) * 5.0f;
  const std::uint32_t modifiers = (data[3] & 0x0D);
  f.viewMan->handleMouseDown({x, y}, modifiers);
  f.viewMan->handleMouseDrag({x + 90.0f, y - 70.0f});
  f.viewMan->handleMouseDrag({x - 400.0f, y + 300.0f});
  f.viewMan->handleMouseUp({x - 400.0f, y + 300.0f});
  f.viewMan->endPointerGestures();
  // One menu command, as the menu hands it over.
  AM_ViewMenuItem item;
  item.value = std::int32_t(AM_MenuCommand::own(kCommands[(data[1] >> 2) % std::size(kCommands)]));
  f.p->performEditMenuCommand({x, y}, 0, 1, &item);
  for (int tick = 0; tick < 20; ++tick) f.o->timer();
  f.viewMan->redrawAll();
  f.check(curveBytes, tableBytes);
  return 0;
}

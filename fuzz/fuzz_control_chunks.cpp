// Fuzzes what bound controls read from the engine's blocks: random bytes of random sizes as the
// chunk values behind a slider's "Snapping" port, a label's "Text" and "Menu" ports and a button's
// "Context Menu" port and a multi-handle XY pad's "Context Menu" block, then the pointer events
// that read them (drags, clicks that show a menu and answer a random entry, the label's text entry)
// and a redraw. The first byte picks the control. The slider's value must stay finite and within
// its range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_StandardControls.h"
#include "AM_View_Slider.h"
#include "ButtonTestSupport.h"
#include "InputTestSupport.h"
#include "LabelTestSupport.h"

namespace {

class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

// The Snapping block: the reader on the raw bytes at their exact size, then the bytes as the chunk
// (of a declared size from the input) of a slider that is alt-dragged, context-clicked and drawn.
void snapping(const std::uint8_t* data, std::size_t size) {
  {
    std::vector<std::uint8_t> exact(data, data + size);
    SliderSnapPoints snap;
    snap.read(exact.data(), exact.size());
    for (std::int32_t i = 0; i < snap.count(); ++i)
      if (std::strlen(snap.at(i)->name) > 20 || !(snap.at(i)->position >= 0.0f)) std::abort();
    if (!std::isfinite(snap.snap(4.5f, 0.0f, 10.0f))) std::abort();
  }
  if (size < 4) return;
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
}

constexpr float kCapacities[] = {1, 8, 32, 33, 200, 1024, 2000, 4096};

// The label: its bound text (capacities on both sides of the short-text limit and beyond the
// entry's) and its menu block, drawn in every text mode, pressed (the menu shows and a random
// entry is chosen) and edited through the text entry.
void label(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const std::uint8_t modes = data[0];
  const float textSize = kCapacities[data[1] % 8];
  const float menuSize = 1.0f + float(data[2]) * 16.0f;
  const std::uint8_t choice = data[3];
  data += 4;
  size -= 4;
  const std::size_t split = size / 2;
  const std::string textBytes(reinterpret_cast<const char*>(data), split);
  const std::string menuBytes(reinterpret_cast<const char*>(data) + split, size - split);

  label_test::LabelDesk desk(true, menuSize);
  const std::int32_t text =
      desk.provider.addParameter(desk.module, "Fz", "Fuzzed text", k_chunkText, 0, textSize, 0);
  desk.viewInterface.attachViewMan(desk.viewMan.get());
  AM_View_Label* label = desk.add({10, 10, float(8 + (modes >> 4) * 12), 14});
  label->connectParameterPort(0, desk.record(text));
  label->connectParameterPort(1, desk.record(desk.menu));
  if (modes & 1) label->setProperty("text truncation", 0, "left");
  if (modes & 2) label->setProperty("fitTextToRect", 0, "yes");
  if (modes & 4) label->setWrapMode(true, 11);
  if (modes & 8) label->setProperty("metaDisplay", 0, "yes");

  desk.engineText(text, textBytes);
  std::vector<char> menu(std::size_t(menuSize), 0);
  std::memcpy(menu.data(), menuBytes.data(), std::min(menu.size(), menuBytes.size()));
  desk.provider.setChunk(desk.menu, menu.data());
  for (const std::int32_t index : desk.meta) desk.engineText(index, textBytes);

  desk.draw(label);
  label->timer();
  desk.viewMan->menuChoices.push_back(choice);
  label->mouseDown({12, 12}, 0);
  label->mouseUp({12, 12}, 0);
  label->mouseDoubleClick({12, 12}, 0);
  if (desk.viewMan->textEntryOwner() == label) {
    desk.viewMan->setTextEntryText(textBytes.c_str());
    desk.viewMan->textEntryEnter();
  }
  desk.draw(label);
  std::string lines;
  label->writeSetupLines(&lines);
  label->outputProperties(&lines);
}

// The button's menu request behind "Context Menu" (the block's declared size comes from the
// The engine's bytes behind a chunk parameter: the input, cut to the declared size.
void fillBlock(button_test::ButtonDesk& d, std::int32_t parameter, float declared,
               const std::uint8_t* bytes, std::size_t size) {
  if (auto* block = static_cast<std::uint8_t*>(d.provider.valuePointer(parameter))) {
    const std::size_t room = std::size_t(declared > 1.0f ? declared : 1.0f);
    std::memcpy(block, bytes, std::min(room, size));
  }
}

// input too), then a click that may show the menu and answer one of its entries, and a redraw.
void button(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  // The declared block size: below its header up to a little more than the input holds.
  const float blockSize = float((data[0] | (data[1] << 8)) % 1100);
  const std::int32_t choice = data[2] % 20;
  button_test::ButtonDesk d;
  const std::int32_t p = d.addParameter("Menu", 0x804, 0, blockSize, 0);
  d.parse(
      "CONTROL type='Button On-Off' name='M' bounds='10 10 40 20' parent='root'\n"
      "PARAMETER control='M' port='Context Menu' module='Btn' parameter='Menu'\n");
  fillBlock(d, p, blockSize, data + 3, size - 3);
  d.viewMan->menuChoices.push_back(choice);
  d.click("M");
  d.viewMan->redrawAll();
}

// The XY pad's menu block: any size up to a little over the input, texts without terminators,
// closing more levels than are open; the pad is context-clicked (a random entry answered, which
// may write to a "Command" block of a random size), wheeled and drawn.
void multiXY(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const float blockSize = float((data[0] | (data[1] << 8)) % 1100);
  const std::int32_t choice = data[2] % 40;
  const float commandSize = float(1 + data[3] % 8);
  button_test::ButtonDesk d;
  const std::int32_t p = d.addParameter("Menu", k_chunk, 0, blockSize, 0);
  d.addParameter("Cmd", k_chunk, 0, commandSize, 0);
  d.addParameter("Sx", k_int, 0, 1, 1);
  d.addParameter("Xx", k_float, -1, 1, 0);
  d.parse(
      "CONTROL type='MultiXY' name='M' bounds='10 10 60 60' parent='root'\n"
      "PARAMETER control='M' port='Context Menu' module='Btn' parameter='Menu'\n"
      "PARAMETER control='M' port='Command' module='Btn' parameter='Cmd'\n"
      "PARAMETER control='M' port='XY 2 State' module='Btn' parameter='Sx'\n"
      "PARAMETER control='M' port='XY 2 X' module='Btn' parameter='Xx'\n"
      "PARAMETER control='M' port='XY 2 Y' module='Btn' parameter='Xx'\n"
      "PROPERTY control='M' name='Allow Disable' id='0' value='1'\n");
  fillBlock(d, p, blockSize, data + 4, size - 4);
  d.viewMan->menuChoices.push_back(choice);
  d.viewMan->handleMouseDown({40, 40}, 2);
  d.viewMan->handleMouseUp({40, 40});
  d.viewMan->redrawAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietOutput quiet;
  AM_Platform::installDebugOutput(&quiet);
  registerStandardControlTypes();
  if (size < 1) return 0;
  switch (data[0] % 4) {
    case 0:
      snapping(data + 1, size - 1);
      break;
    case 1:
      label(data + 1, size - 1);
      break;
    case 2:
      button(data + 1, size - 1);
      break;
    default:
      multiXY(data + 1, size - 1);
      break;
  }
  return 0;
}

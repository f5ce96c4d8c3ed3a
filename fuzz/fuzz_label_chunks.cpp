// Fuzzes the label with the engine's blocks: random bytes of random sizes as the value of its
// bound text (capacities on both sides of the short-text limit and beyond the entry's) and of its
// menu block, drawn in every text mode, pressed (the menu shows and a random entry is chosen) and
// edited through the text entry. The editor comes from the controls tests' support.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LabelTestSupport.h"

namespace {

constexpr float kCapacities[] = {1, 8, 32, 33, 200, 1024, 2000, 4096};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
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
  return 0;
}

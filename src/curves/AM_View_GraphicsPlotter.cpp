/*
 * Draws a small scene of placed graphics straight from a parameter's data block. The timer only
 * watches the block's change flag and asks for a repaint; draw() then reads the entries afresh,
 * and no copy of the scene is kept between draws. Both fetch the block through sceneBlock(), which
 * refuses one too short for the whole layout, so the fixed offsets used afterwards stay inside it.
 */
#include "AM_View_GraphicsPlotter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_View_DataGraphModes.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kSceneTypes[] = {k_chunk};
const ParameterPortDescription kScenePorts[] = {{0, "Scene", 1, kSceneTypes}};
const char kSceneColourNames[1][32] = {"Background"};
// "Graphic 1" … "Graphic 20", one table for every plotter.
const auto kSceneGraphicNames = [] {
  // The table has static storage, so the span that kTraits keeps into it stays valid.
  std::array<char[32], AM_View_GraphicsPlotter::kGraphicSlots> names{};
  for (std::int32_t i = 0; i < AM_View_GraphicsPlotter::kGraphicSlots; ++i) {
    std::strcpy(names[std::size_t(i)], "Graphic ");
    const std::int32_t n = i + 1;
    char* end = names[std::size_t(i)] + 8;
    // The prefix is 8 characters long, and a tens digit is written only from 10 on: 7 gives
    // "Graphic 7", 20 gives "Graphic 20". Two digits are the most this can write.
    if (n >= 10) *end++ = char('0' + n / 10);
    *end++ = char('0' + n % 10);
    *end = 0;
  }
  return names;
}();

}  // namespace

const AM_ControlTraits AM_View_GraphicsPlotter::kTraits{
    .typeName = "GraphicsScene",
    .designMenuOrder = 210,
    .defaultWidth = 100,
    .defaultHeight = 103,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kScenePorts,
    .colourSlots = kSceneColourNames,
    .graphicSlots = std::span<const char[32]>(kSceneGraphicNames.data(), kSceneGraphicNames.size()),
    .inTimerChain = true};

AM_View_GraphicsPlotter::AM_View_GraphicsPlotter(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

unsigned char* AM_View_GraphicsPlotter::sceneBlock() const {
  std::size_t size = 0;
  unsigned char* block = liveDataBlock(viewParts(), mPorts[kScenePort].parameter, size);
  // 16 entries of 20 bytes end at 320, the count at 328 and the flag at 329, so this one
  // comparison covers each later read.
  return size >= kBlockBytes ? block : nullptr;
}

void AM_View_GraphicsPlotter::timer() {
  unsigned char* block = sceneBlock();
  if (!block) return;
  std::atomic_ref<unsigned char> changed(block[kChangedOffset]);
  // Reading and clearing in one step keeps a flag set in between from being lost. The acquire half
  // lets the next draw see the entries written before the flag, provided the writer's store
  // releases them.
  if (changed.exchange(0, std::memory_order_acq_rel) != 0) invalidate();
}

void AM_View_GraphicsPlotter::draw(AM_Context* context) {
  if (!context) return;
  // Reset before the block is looked up, so a draw without a scene reports 0 instead of the
  // previous number.
  mEntriesDrawn = 0;
  AM_ClipScope clip(context, mBounds);
  paintBackdrop(context, mBounds, getColour(kBackground), nullptr, 1.0f);
  if (const unsigned char* block = sceneBlock()) {
    std::uint64_t count;
    std::memcpy(&count, block + kCountOffset, sizeof count);
    // Limited while still 64 bits wide; narrowing first could turn a huge count into a small or
    // negative one.
    const std::int32_t entries = std::int32_t(std::min<std::uint64_t>(count, kMaxEntries));
    for (std::int32_t i = 0; i < entries; ++i) {
      const unsigned char* entry = block + kEntryBytes * std::size_t(i);
      std::int32_t slot;
      std::memcpy(&slot, entry + 8, sizeof slot);
      AM_Graphic* graphic = slot >= 0 && slot < kGraphicSlots ? getGraphic(slot) : nullptr;
      if (!graphic) continue;
      const float x = readField<float>(entry), y = readField<float>(entry + 4);
      const float opacity = readField<float>(entry + 12), scale = readField<float>(entry + 16);
      const float w = graphic->getWidth() * scale, h = graphic->getHeight() * scale;
      // Far-off or non-finite placements would only overflow the painter's arithmetic.
      const auto sane = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e6f; };
      if (!sane(x) || !sane(y) || !sane(opacity) || !sane(w) || !sane(h)) continue;
      // The entry gives the centre. In bounds at x 10 and 100 wide, x = 0.5 with a 20 pixel
      // graphic at scale 2 gives a left edge of 10 + 50 - 20 = 40. Later entries are painted over
      // earlier ones.
      const AM_Rect rect{mBounds.x + x * mBounds.width - w / 2.0f,
                         mBounds.y + y * mBounds.height - h / 2.0f, w, h};
      graphic->paint(context, rect, 1.0f, 0.0f, opacity, nullptr, nullptr);
      ++mEntriesDrawn;
    }
  }
}

#pragma once
// Test support of the display and entry controls: an editor with the standard control types, a
// drawing context that also records the texts drawn (with a fixed advance of 6 units a byte, so
// that cuts are predictable without a font engine), pixel probes and plain colours.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_MemoryContext.h"
#include "AM_StandardControls.h"
#include "EditorBench.h"

namespace display_test {

struct DrawnText {
  std::string text;
  AM_Rect rect;
  std::int32_t alignment;
  bool wrapped;
  AM_Rect clip;
  std::uint32_t paint;  // 0xRRGGBBAA of the paint colour
};

class RecordingContext : public AM_MemoryContext {
 public:
  static constexpr float kAdvance = 6.0f;

  RecordingContext(std::int32_t width, std::int32_t height) : AM_MemoryContext(width, height) {}
  float measureText(const char* text) override {
    return text ? kAdvance * float(std::strlen(text)) * getScale() : 0.0f;
  }
  void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                bool /*verticalCentre*/) override {
    texts.push_back({text ? text : "", rect, alignment, false, getClip(), paintRGBA()});
  }
  float drawTextWrapped(const char* text, const AM_Rect& rect, std::int32_t alignment,
                        float lineHeight) override {
    texts.push_back({text ? text : "", rect, alignment, true, getClip(), paintRGBA()});
    return 2.0f * lineHeight;  // two lines
  }
  // The pixel as 0xAARRGGBB (premultiplied).
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* p =
        buffer() + (std::size_t(y) * std::size_t(stride()) + std::size_t(x)) * 4;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  }
  std::uint32_t paintRGBA() const {
    if (!paintColour()) return 0;
    float c[4];
    paintColour()->getRGBAf(c);
    std::uint32_t rgba = 0;
    for (float channel : c) rgba = rgba << 8 | std::uint32_t(channel * 255.0f + 0.5f);
    return rgba;
  }
  // A fresh picture of the whole context, all clear.
  void reset() {
    clear();
    setClip({0, 0, float(width()), float(height())});
    texts.clear();
  }
  std::vector<DrawnText> texts;
};

// 0xAARRGGBB of an opaque colour given as 0xRRGGBBAA.
constexpr std::uint32_t argb(std::uint32_t rgba) { return (rgba & 0xFF) << 24 | rgba >> 8; }

// The view tests' editor (1200 x 600, tables copied by the test) with the standard control types
// registered (the view tests' stand-ins keep "Knob", "Button On-Off", "Display" and "Label").
class Editor : public trx_test::EditorBench<> {
 public:
  Editor()
      : EditorBench({.width = 1200,
                     .height = 600,
                     .registerTypes = &registerStandardControlTypes,
                     .attach = false}) {}
  // A colour owned by the fixture.
  AM_Colour* colour(std::uint32_t rgba) {
    colours.push_back(std::make_unique<AM_Colour>(nullptr, "test colour", rgba));
    return colours.back().get();
  }
  // A control made by code, added to the root view.
  template <class Control>
  Control* add(const AM_Rect& bounds) {
    auto* control = new Control(viewMan.get(), bounds);
    rootView()->addChild(control, AM_ViewControl::kAllLayers, false);
    control->setVisible(true, AM_ViewControl::kAllLayers, false);
    return control;
  }
  std::vector<std::unique_ptr<AM_Colour>> colours;
};

}  // namespace display_test

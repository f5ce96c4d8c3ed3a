#pragma once
// Test support of the label: a memory context that measures text (6 pixels per byte at scale 1)
// and records what it draws, and an editor with the real "Label" type, text parameters of
// several capacities, a menu block and the meta-data parameters of "PCore".
#include <cstring>
#include <string>
#include <vector>

#include "AM_View_Label.h"
#include "InputTestSupport.h"

namespace label_test {

// Text is 6 pixels per byte at scale 1; every drawText is recorded.
class MeasuringContext : public AM_MemoryContext {
 public:
  using AM_MemoryContext::AM_MemoryContext;
  float measureText(const char* text) override {
    return text ? 6.0f * float(std::strlen(text)) * getScale() : 0.0f;
  }
  void drawText(const char* text, const AM_Rect& rect, std::int32_t, bool) override {
    drawn.emplace_back(text ? text : "");
    rects.push_back(rect);
  }
  std::vector<std::string> drawn;
  std::vector<AM_Rect> rects;
};

// Records whether text entries open multi-line.
class LabelViewMan : public input_test::RecordingViewMan {
 public:
  using input_test::RecordingViewMan::RecordingViewMan;
  bool beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength, void* userData,
                      bool multiLine) override {
    multiLines.push_back(multiLine);
    return RecordingViewMan::beginTextInput(owner, buffer, maxLength, userData, multiLine);
  }
  std::vector<bool> multiLines;
};

inline constexpr const char* kMetaNames[] = {"MetaA",   "MetaD", "MetaH",
                                             "MetaCat", "MetaF", "MetaCha"};
inline constexpr float kMetaSizes[] = {128, 512, 512, 512, 512, 512};

// The parameters of a label desk: texts of 1, 32, 200 and 2000 bytes, a menu and a value in "Mod",
// and the preset meta texts in "PCore".
struct LabelParameters {
  std::int32_t core = 0;
  std::int32_t text1 = 0, text32 = 0, text200 = 0, text2000 = 0, menu = 0, value = 0;
  std::int32_t meta[6] = {-1, -1, -1, -1, -1, -1};
};

// The stand-in types with the real label type in place of the stand-in label, for a desk's life.
struct LabelTypes {
  LabelTypes() {
    AM_View_ControlsRegistrar::removeCreator("Label");
    AM_View_Label::addCreators();
  }
  view_test::StandInTypes standIns;
};

class LabelDesk
    : private LabelTypes,
      public LabelParameters,
      public trx_test::EditorBench<LabelViewMan, view_test::TestInterface, MeasuringContext> {
 public:
  using LabelParameters::value;

  explicit LabelDesk(bool withMeta = true, float menuSize = 64)
      : EditorBench(
            {.product = "LabelDesk",
             .build =
                 [this, withMeta, menuSize](view_test::TestProvider& p, std::int32_t mod) {
                   text1 = p.addParameter(mod, "T1", "Text 1", k_chunkText, 0, 1, 0);
                   text32 = p.addParameter(mod, "T32", "Text 32", k_chunkText, 0, 32, 0);
                   text200 = p.addParameter(mod, "T200", "Text 200", k_chunkText, 0, 200, 0);
                   text2000 = p.addParameter(mod, "T2000", "Text 2000", k_chunkText, 0, 2000, 0);
                   menu = p.addParameter(mod, "Menu", "Menu", AM_View_Label::kMenuChunkType, 0,
                                         menuSize, 0);
                   value = p.addParameter(mod, "Val", "Value", k_float, 0, 100, 50, k_automatable);
                   core = p.addModule("PCore");
                   if (withMeta)
                     for (std::size_t i = 0; i < 6; ++i)
                       meta[i] = p.addParameter(core, kMetaNames[i], kMetaNames[i], k_chunkText, 0,
                                                kMetaSizes[i], 0);
                 },
             .standIns = false}) {}
  // A label under parent (the root view when null), out of design mode unless asked.
  AM_View_Label* add(const AM_Rect& bounds, AM_ViewControl* parent = nullptr, bool design = false) {
    auto* label = static_cast<AM_View_Label*>(viewMan->createControl("Label", &bounds));
    (parent ? parent : viewMan->getRootView())->addChild(label, AM_ViewControl::kAllLayers, false);
    label->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (!design) label->setEditable(false);
    return label;
  }
  const ParameterInfo* record(std::int32_t index) {
    return viewInterface.getParameterInfo(index, false);
  }
  // The engine's value of a text parameter reaching its ports.
  void engineText(std::int32_t index, const std::string& text) {
    std::vector<char> block(std::size_t(record(index)->maxValue), 0);
    std::memcpy(block.data(), text.data(), std::min(text.size(), block.size()));
    provider.setChunk(index, block.data());
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  std::string chunkText(std::int32_t index) {
    const auto* bytes = static_cast<const char*>(provider.valuePointer(index));
    return std::string(bytes, strnlen(bytes, std::size_t(record(index)->maxValue)));
  }
  // Draws one label alone into the measuring context.
  void draw(AM_View_Label* label) {
    screen.drawn.clear();
    screen.rects.clear();
    label->draw(&screen);
  }
};

}  // namespace label_test

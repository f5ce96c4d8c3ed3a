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

class LabelDesk {
 public:
  explicit LabelDesk(bool withMeta = true, float menuSize = 64)
      : screen(400, 300), viewInterface(&provider) {
    AM_View_ControlsRegistrar::removeCreator("Label");
    AM_View_Label::addCreators();
    module = provider.addModule("Mod");
    text32 = provider.addParameter(module, "T32", "Text 32", k_chunkText, 0, 32, 0);
    text200 = provider.addParameter(module, "T200", "Text 200", k_chunkText, 0, 200, 0);
    text2000 = provider.addParameter(module, "T2000", "Text 2000", k_chunkText, 0, 2000, 0);
    menu = provider.addParameter(module, "Menu", "Menu", AM_View_Label::kMenuChunkType, 0, menuSize,
                                 0);
    value = provider.addParameter(module, "Val", "Value", k_float, 0, 100, 50, k_automatable);
    core = provider.addModule("PCore");
    if (withMeta)
      for (std::size_t i = 0; i < 6; ++i)
        meta[i] = provider.addParameter(core, kMetaNames[i], kMetaNames[i], k_chunkText, 0,
                                        kMetaSizes[i], 0);
    viewMan = std::make_unique<LabelViewMan>(&viewInterface, &screen);
    ProcessDescription description;
    std::strncpy(description.productName, "LabelDesk", sizeof description.productName - 1);
    std::strncpy(description.componentName, "LabelDesk", sizeof description.componentName - 1);
    viewMan->setProcessDescription(description);
    viewMan->registerVocabulary();
    editRoot = viewMan->createEditRoot(AM_Rect{0, 0, 400, 300});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    viewInterface.attachViewMan(viewMan.get());
  }
  ~LabelDesk() {
    if (viewMan) viewMan->beforeDelete();
    viewMan.reset();
  }
  // A label under parent (the root view when null), out of design mode unless asked.
  AM_View_Label* add(const AM_Rect& bounds, AM_ViewControl* parent = nullptr, bool design = false) {
    auto* label = static_cast<AM_View_Label*>(viewMan->createControl("Label", &bounds));
    (parent ? parent : viewMan->getRootView())->addChild(label, AM_ViewControl::kAllLayers, false);
    label->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (!design) label->setEditable(false);
    return label;
  }
  void parse(const std::string& text, bool editable) {
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), editable);
  }
  AM_ViewControl* find(const char* name) {
    return AM_ViewControl::findControlByName(viewMan->getRoot(), name);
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

  view_test::StandInTypes types;
  MeasuringContext screen;
  view_test::TestProvider provider;
  std::int32_t module = 0, core = 0;
  std::int32_t text32 = 0, text200 = 0, text2000 = 0, menu = 0, value = 0;
  std::int32_t meta[6] = {-1, -1, -1, -1, -1, -1};
  view_test::TestInterface viewInterface;
  std::unique_ptr<LabelViewMan> viewMan;
  AM_View_Pane* editRoot = nullptr;
};

}  // namespace label_test

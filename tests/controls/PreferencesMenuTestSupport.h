#pragma once
// Test support of the preferences menu, the scale and skin switch and the sticker: the editor
// bench of a chosen size whose interface records the window sizes asked for, the
// standard control types registered, a module "PCore" with "GFile" (a text of fileSize bytes) and
// "GScale", and helpers to seed the editor's preference store with records that carry value lists.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_PreferencesView.h"
#include "AM_StandardControls.h"
#include "InputTestSupport.h"
#include "TempDataFolder.h"

namespace prefs_test {

// The interface records every editor resize it is asked for ("window WxH").
class SizingInterface : public view_test::TestInterface {
 public:
  using view_test::TestInterface::TestInterface;
  void resizeEditor(float width, float height) override {
    windowSizes.push_back(std::to_string(int(width)) + "x" + std::to_string(int(height)));
  }
  std::vector<std::string> windowSizes;
};

// A context that keeps the texts drawn into it.
class TextContext : public AM_MemoryContext {
 public:
  TextContext(std::int32_t w, std::int32_t h) : AM_MemoryContext(w, h) {}
  void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                bool centre) override {
    texts.emplace_back(text ? text : "");
    AM_MemoryContext::drawText(text, rect, alignment, centre);
  }
  std::vector<std::string> texts;
};

// What a desk needs before its editor: its own product name (editors of one product name share a
// store) and a data folder of that name where its preference file goes; the indices of "GFile" and
// "GScale".
struct DeskStore {
  static std::string nextProduct() {
    static int counter = 0;
    return "PrefsDesk" + std::to_string(counter++);
  }
  std::string product = nextProduct();
  trx_test::TempDataFolder data{product};
  std::int32_t gFile = -1, gScale = -1;
};

class Desk : public DeskStore,
             public trx_test::EditorBench<input_test::RecordingViewMan, SizingInterface> {
 public:
  // build adds further parameters before the editor copies the tables.
  explicit Desk(float width = 400, float height = 300, float fileSize = 64,
                const std::function<void(view_test::TestProvider&)>& build = {})
      : EditorBench({.width = width,
                     .height = height,
                     .product = product,
                     .module = "PCore",
                     .registerTypes = &registerStandardControlTypes,
                     .build =
                         [this, fileSize, &build](view_test::TestProvider& p, std::int32_t core) {
                           gFile = p.addParameter(core, "GFile", "GUI File", k_chunkText, 0,
                                                  fileSize, 0);
                           gScale = p.addParameter(core, "GScale", "GUI Scale", k_int, -3, 10, 0);
                           if (build) build(p);
                         },
                     .standIns = false}) {}
  template <class T>
  T* add(const char* type, const char* name, const AM_Rect& bounds) {
    return input_test::addTypedControl<T>(*viewMan, type, name, bounds);
  }
  AM_PreferencesView* store() { return viewMan->getPreferencesView(); }
  // A persisted record (kind 1) with its value list.
  PreferenceRecord* seed(const char* section, const char* key, const char* value,
                         std::vector<std::string> names, std::int32_t id = 0) {
    PreferenceRecord* r = store()->setPreference(section, key, value, id, 1, nullptr, false, false);
    if (!r || names.empty()) return r;
    std::vector<char> block(names.size() * 32, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
      std::strncpy(block.data() + i * 32, names[i].c_str(), 31);
    r->attachValueNames(block.data(), std::int32_t(names.size()));
    return r;
  }
  std::string stored(const char* section, const char* key) {
    const char* v = viewMan->getPreference(section, key, 0);
    return v ? v : "(none)";
  }
  // Clicks the point twice: the first menu shown closes with nothing chosen and tells the
  // position of the item of that text, the second chooses it. False when no such item was shown.
  bool choose(const AM_Point& point, const std::string& text, std::uint32_t modifiers = 0) {
    viewMan->handleMouseDown(point, modifiers);
    viewMan->handleMouseUp(point);
    const std::int32_t index = viewMan->itemIndex(text);
    if (index <= 0) return false;
    viewMan->menuChoices.push_back(index);
    viewMan->handleMouseDown(point, modifiers);
    viewMan->handleMouseUp(point);
    return true;
  }
};

}  // namespace prefs_test

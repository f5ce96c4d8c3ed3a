#pragma once
// EditorBench: an editor for tests, built as a format layer builds one, with real parts: a real
// view manager over a real drawing context (or, for the editor's own view manager, a window id),
// the test provider as the engine and the test view interface between them. What differs from one
// test to the next is said in BenchOptions: the size, the product name, the engine's modules and
// parameters (the provider builder), the control types, design mode.
//
//   trx_test::EditorBench<> bench({.product = "Knobs", .build = [](auto& p, std::int32_t m) {
//     p.addParameter(m, "Cut", "Cutoff", k_float, 0, 1, 0.5f); }});
//   bench.parse("CONTROL type='Knob' name='K' parent='root'\n");  // a stand-in knob
//
// Steps, in this order: registerTypes, the stand-in control types over them ("Knob", "Button
// On-Off", "Display", "Label"; for the bench's life), the module named `module` (its id in
// `module`), build, the view manager with the product's description and its vocabulary (it takes
// the creator table as it is then), the edit root pane of the size (visible), and last the view
// interface copies the provider's tables (attach). With .attach = false the test adds its
// parameters first and calls attach() itself. The destructor tells the view manager beforeDelete
// and deletes it.
//
// A fixture with more of its own derives from the bench and keeps the names tests use (screen,
// provider, module, viewInterface, viewMan, editRoot); parts it needs before the bench (a data
// folder, a home, an X server, indices the builder fills in) go in a base class declared before
// it. The template arguments choose a recording view manager, interface or context: each must be
// constructible as the real one is (ViewMan from the interface and the context, or from the
// interface and a window id when Screen is NoScreen; Screen from width and height).
//
// Thread: [editor], the test's thread; a bench is not shared between threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "AM_MemoryContext.h"
#include "AM_OffscreenViewMan.h"
#include "ViewTestSupport.h"

class AM_RootView;
class AM_View_Pane;
class AM_ViewControl;

namespace trx_test {

// The Screen of a bench whose view manager draws into a window of its own.
struct NoScreen {};

struct BenchOptions {
  float width = 400, height = 300;
  // The product and component name of the description: it names the preference store and files.
  std::string product = "AM_Plugin";
  // The first module of the provider (null: none); its id is the bench's `module`.
  const char* module = "Mod";
  // Registers the control types of a library (registerStandardControlTypes) before the stand-ins.
  void (*registerTypes)() = nullptr;
  // The provider builder: the engine's further modules and parameters, before the tables are
  // copied.
  std::function<void(view_test::TestProvider&, std::int32_t module)> build = nullptr;
  bool standIns = true;
  bool design = false;           // the view manager allows design mode
  bool attach = true;            // false: the test calls attach() once it has added its parameters
  unsigned long hostWindow = 0;  // the parent window of a NoScreen bench (0: none)
};

// The part of every bench that does not depend on its types (EditorBench.cpp).
class EditorBenchCore {
 public:
  EditorBenchCore(const EditorBenchCore&) = delete;
  EditorBenchCore& operator=(const EditorBenchCore&) = delete;

  // The view interface copies the provider's tables (again, after parameters were added).
  void attach();
  // Parses a GUI description that is not written back.
  void parse(const std::string& text, bool editable = false);
  AM_ViewControl* find(const char* name);
  AM_RootView* rootView();
  std::string dump();
  float value(std::int32_t index) { return provider.value(index); }

 protected:
  explicit EditorBenchCore(const BenchOptions& options);
  ~EditorBenchCore();
  // Describes the product, builds the vocabulary and the edit root, attaches when asked.
  void open(AM_ViewMan* viewMan, AM_View_Interface* viewInterface, const BenchOptions& options);
  void close(AM_ViewMan* viewMan);

 private:
  std::optional<view_test::StandInTypes> mStandIns;
  AM_ViewMan* mViewMan = nullptr;
  AM_View_Interface* mViewInterface = nullptr;

 public:
  view_test::TestProvider provider;
  std::int32_t module = -1;
  AM_View_Pane* editRoot = nullptr;
};

template <class ViewMan = AM_OffscreenViewMan, class Interface = view_test::TestInterface,
          class Screen = AM_MemoryContext>
class EditorBench : public EditorBenchCore {
 public:
  explicit EditorBench(const BenchOptions& options = {})
      : EditorBenchCore(options), screen(makeScreen(options)), viewInterface(&provider) {
    if constexpr (std::is_same_v<Screen, NoScreen>)
      viewMan = std::make_unique<ViewMan>(&viewInterface, options.hostWindow);
    else
      viewMan = std::make_unique<ViewMan>(&viewInterface, &screen);
    open(viewMan.get(), &viewInterface, options);
  }
  ~EditorBench() {
    close(viewMan.get());
    viewMan.reset();
  }

  Screen screen;
  Interface viewInterface;
  std::unique_ptr<ViewMan> viewMan;

 private:
  static Screen makeScreen(const BenchOptions& options) {
    if constexpr (std::is_same_v<Screen, NoScreen>)
      return {};
    else
      return Screen(std::int32_t(options.width), std::int32_t(options.height));
  }
};

}  // namespace trx_test

namespace view_test {

// The view tests' editor: a bench of that size and product (1200 x 600 by default) whose tables
// the test copies (viewInterface.attachViewMan) once it has added its parameters. The second
// form registers a library's control types first (Editor e{400, 200,
// &registerStandardControlTypes}); the stand-ins keep their four names over them.
class Editor : public trx_test::EditorBench<> {
 public:
  explicit Editor(float width = 1200, float height = 600, const char* product = "AM_Plugin")
      : EditorBench({.width = width, .height = height, .product = product, .attach = false}) {}
  Editor(float width, float height, void (*registerTypes)())
      : EditorBench(
            {.width = width, .height = height, .registerTypes = registerTypes, .attach = false}) {}
};

}  // namespace view_test

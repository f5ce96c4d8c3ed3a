// The tag filter over the product's whole tag list (data/Trommelux.data), in a real editor with
// an AGG context measuring its texts:
//
//   Rebuild        every section built anew and laid out (message 74 and its layout)
//   Relayout       a section header closed and opened again, the root laid out each time
//   SelectionPass  a sub-category opened and one of its tags chosen: the rows rebuilt in the
//                  layout pass
//
// Goal: each under 5 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "AM_AGG_Context.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_StateButton.h"
#include "AM_View_TagFilter.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetBenchLibrary.h"
#include "QuietLog.h"

namespace fs = std::filesystem;

namespace {

// The view interface finds the bench's list "Presets" as the editor's does.
struct ListInterface : view_test::TestInterface {
  using view_test::TestInterface::TestInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    if (shown && shown->presetListName() == name) return shown;
    return view_test::TestInterface::findPresetList(name);
  }
  AM_ViewPresetList* shown = nullptr;
};

struct Fixture {
  QuietLog quiet;
  fs::path root = benchLibraryFolder("trx-tag-filter-bench");
  std::shared_ptr<AM_Presets::Database> database;
  trx_test::EditorBench<AM_OffscreenViewMan, ListInterface> editor{
      {.width = 300, .height = 600, .product = "TrxTagFilterBench", .module = "PCore"}};
  AM_AGG_Context context{300, 600};
  std::unique_ptr<ModulePresetList> list;
  std::unique_ptr<AM_View_TagFilter> filter;

  Fixture() {
    fs::create_directories(root / "Local");
    fs::copy_file(TRX_PRODUCT_TAG_LIST, root / "Trommelux_Presets.tags");
    std::ofstream(root / "Bench.nksmap") << "Synth\nNKSVersion=1.5\n";
    database = std::make_shared<AM_Presets::Database>(root / "Trommelux_Presets.presetsdb");
    database->addRoot("\\Local", root / "Local");
    database->impl().setUp(root / "Trommelux_Presets.tags", root / "Bench.nksmap", false, false, false);
    database->impl().abortScanAndWait();
    list = std::make_unique<ModulePresetList>(*editor.viewMan, "Bench", "Presets", "main", 0);
    list->setLibrary(database);
    editor.viewInterface.shown = list.get();
    editor.viewMan->setDrawContext(&context);
    filter = std::make_unique<AM_View_TagFilter>(editor.viewMan.get(), AM_Rect{0, 0, 300, 600});
  }
  ~Fixture() {
    filter.reset();
    editor.viewMan->setDrawContext(nullptr);
    editor.viewInterface.shown = nullptr;
    list.reset();
    database.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void Rebuild(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.filter->receive(nullptr, 74, 0, nullptr);
    f.filter->layoutPass();
  }
  if (!f.filter->categoryFlow() || f.filter->buttonsOf(f.filter->categoryFlow()).size() < 5)
    state.SkipWithError("the categories are missing");
}

void Relayout(benchmark::State& state) {
  Fixture& f = fixture();
  f.filter->receive(nullptr, 74, 0, nullptr);
  AM_View_Header* header = f.filter->featuresSection();
  if (!header) state.SkipWithError("no features section");
  for (auto _ : state) {
    header->setDeflated(true);
    header->setDeflated(false);
  }
}

void SelectionPass(benchmark::State& state) {
  Fixture& f = fixture();
  f.filter->receive(nullptr, 74, 0, nullptr);
  f.filter->layoutPass();
  const auto categories = f.filter->buttonsOf(f.filter->categoryFlow());
  if (categories.empty()) state.SkipWithError("no categories");
  for (auto _ : state) {
    categories.front()->mouseDown({0, 0}, 0);
    f.filter->layoutPass();
    const auto tags = f.filter->buttonsOf(f.filter->subCategoryFlow());
    if (tags.size() > 1) tags[1]->mouseDown({0, 0}, 0);
    f.filter->layoutPass();
    categories.front()->mouseDown({0, 0}, 0);  // closed again
    f.filter->selectedTags.clear();
    f.filter->selectedSubGroups.clear();
    f.filter->layoutPass();
  }
}

}  // namespace

BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(Relayout)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectionPass)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

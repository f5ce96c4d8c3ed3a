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

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AM_AGG_Context.h"
#include "AM_StateButton.h"
#include "AM_View_TagFilter.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"
#include "ShownListInterface.h"

namespace {

using ListInterface = trx_test::ShownListInterface<view_test::TestInterface>;

// The product's tag list as text.
std::string productTagList() {
  std::ifstream in(TRX_PRODUCT_TAG_LIST);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Fixture : BenchPresetList<ListInterface> {
  AM_AGG_Context context{300, 600};
  std::unique_ptr<AM_View_TagFilter> filter;

  Fixture()
      : BenchPresetList(
            "trx-tag-filter-bench",
            {.width = 300, .height = 600, .product = "TrxTagFilterBench", .module = "PCore"},
            productTagList()) {
    attachList();
    editor.viewInterface.shown = list.get();
    editor.viewMan->setDrawContext(&context);
    filter = std::make_unique<AM_View_TagFilter>(editor.viewMan.get(), AM_Rect{0, 0, 300, 600});
  }
  ~Fixture() {
    filter.reset();
    editor.viewMan->setDrawContext(nullptr);
    editor.viewInterface.shown = nullptr;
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

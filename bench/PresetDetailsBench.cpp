// The preset inspector of a real editor drawing with text into an AGG context, over a library
// whose current preset has a ten-line description and 30 tags (the library's limit of 10
// category tags in two sub-groups, 20 character tags):
//
//   Rebuild       every label, section and tag item deleted and made again, filled and laid out
//                 (what a loaded preset or a changed list costs)
//   Refresh       the shown values read again and the stack laid out (what a port value costs)
//   Layout        the stack and its line flows laid out again after a resize
//
// Goal: each under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AM_AGG_Context.h"
#include "AM_Layout.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_View_Interface.h"
#include "AM_View_PresetDetails.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetBenchLibrary.h"
#include "QuietLog.h"

namespace fs = std::filesystem;

namespace {

// Bass and Lead hold five tags each and Character twenty, exactly the ones Full.qvp carries below.
// Pad, Keys and Features are on offer but not set. A tag renamed or dropped here must change in
// the preset text and in the count of 30 too.
constexpr char kTagList[] =
    "Favourites: 9\n"
    "Categories:\n"
    "'Bass: Sub, Acid, Fat, Thin, Deep,\n"
    " Lead: Mono, Sync, Saw, Square, Pluck,\n"
    " Pad: Airy, Warm Pad, Strings, Choir, Sweep,\n"
    " Keys: Piano, Organ, Bell, Mallet, Clav'\n"
    "Features:\n'Arp, Sequence, Chord'\n"
    "Character:\n'Warm, Cold, Bright, Dark, Soft, Hard, Wide, Narrow, Clean, Dirty,\n"
    " Big, Small, Fast, Slow, Thick, Airy, Harsh, Smooth, Deep Tone, Glassy'\n";

struct ListInterface : view_test::TestInterface {
  using view_test::TestInterface::TestInterface;
  // Gives null while no list is set or when the name differs, so a lookup made before the fixture
  // assigns its list finds nothing.
  AM_ViewPresetList* findPresetList(const char* name) const override {
    return list && list->presetListName() == name ? list : nullptr;
  }
  // Borrowed: Fixture's unique_ptr owns the list.
  AM_ViewPresetList* list = nullptr;
};

void addCore(view_test::TestProvider& p, std::int32_t m) {
  for (const char* name : {"PFile", "PFold", "DFold", "MetaA", "MetaD", "MetaH", "MetaB", "MetaCat",
                           "MetaF", "MetaCha"})
    p.addParameter(m, name, name, k_chunkText, 0, 1024, 0);
}

// Member order matters: the list is built on the editor's view manager, so the editor is declared
// before it.
struct Fixture {
  QuietLog quiet;
  fs::path root = benchLibraryFolder("trx-inspector-bench");
  std::shared_ptr<AM_Presets::Database> database;
  trx_test::EditorBench<AM_OffscreenViewMan, ListInterface, AM_AGG_Context> editor{
      {.width = 260,
       .height = 600,
       .product = "TrxInspectorBench",
       .module = "PCore",
       .build = addCore}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_PresetInspector* inspector = nullptr;

  // The files are written first, so that the scan started for the library can find them; the list,
  // the current preset and the inspector follow once the scan is done.
  Fixture() {
    fs::create_directories(root / "Local");
    std::ofstream(root / "Bench_Presets.tags") << kTagList;
    std::ofstream(root / "Bench.nksmap") << "Synth\nNKSVersion=1.5\n";
    // The stream is a temporary that closes at the end of the statement, so the whole file is
    // written before the library reads it. It names 5 Bass, 5 Lead and 20 character tags, 30 in
    // all.
    std::ofstream(root / "Local" / "Full.qvp", std::ios::binary)
        << "/*@Meta\n\nAuthor:\n'Bench'\n\nBank:\n'Tests'\n\nCategories:\n'"
           "Bass:Sub, Bass:Acid, Bass:Fat, Bass:Thin, Bass:Deep, Lead:Mono, Lead:Sync, Lead:Saw, "
           "Lead:Square, Lead:Pluck'\n\nCharacter:\n'Warm, Cold, Bright, Dark, Soft, Hard, Wide, "
           "Narrow, Clean, Dirty, Big, Small, Fast, Slow, Thick, Airy, Harsh, Smooth, Deep Tone, "
           "Glassy'\n\n*/\n#AM=Trommelux\n#cm=main\n";
    database = std::make_shared<AM_Presets::Database>(root / "Bench_Presets.presetsdb");
    database->addRoot("\\Local", root / "Local");
    AM_Presets::Database::Impl& library = database->impl();
    library.setUp(root / "Bench_Presets.tags", root / "Bench.nksmap", false, true, false);
    // Waits until no scan runs, its thread is gone and the published status has caught up, calling
    // onTimer by hand because no editor timer runs here. With 1 ms of sleep a round, 60,000 rounds
    // put the limit at a minute or more; after that the setup goes on regardless.
    for (int i = 0; i < 60000 && (library.scanRunning() || library.hasScanThread() ||
                                  library.publishedStatus() != library.status());
         ++i) {
      library.onTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    list = std::make_unique<ModulePresetList>(*editor.viewMan, "Bench", "Presets", "main", 0);
    list->createRootFolder().addChild(std::make_unique<PresetDBFolder>("Local", root / "Local"));
    list->setLibrary(database);
    database->addListener(list.get(), *editor.viewMan);
    editor.viewInterface.list = list.get();
    // The id is -1 if the library has no row for the file.
    list->setCurrentPreset("Full", ".qvp",
                           library.presetIDForFile(root / "Local" / "Full.qvp").value_or(-1));
    // Categories, character and bank are written through the list, after Full has become its
    // current preset; description and author are set directly below.
    list->writeMetaCategories();
    list->writeMetaCharacter();
    list->writeMetaBank();
    std::string description;
    for (int i = 1; i <= 10; ++i) description += "Line " + std::to_string(i) + " of the text\n";
    AM_View_Interface& views = editor.viewInterface;
    views.setStringParameter(views.findParameter("PCore", "MetaD"), description.c_str());
    views.setStringParameter(views.findParameter("PCore", "MetaA"), "Bench");
    inspector = new AM_View_PresetInspector(editor.viewMan.get(), {0, 0, 260, 600});
    editor.viewMan->getRootView()->addChild(inspector, AM_ViewControl::kAllLayers, false);
    // Clears the editable bit alone and keeps the other flags.
    inspector->setFlags(inspector->getFlags() & ~AM_ViewControl::kFlagEditable);
    inspector->receive(nullptr, 74, 0, nullptr);
  }
  // The listener is removed while list and database both still exist. Both are then let go before
  // their folder is deleted, and the error_code overload keeps a failed deletion from throwing out
  // of a destructor.
  ~Fixture() {
    database->removeListener(list.get());
    list.reset();
    database.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Counts the items the inspector really made: 10 categories + 20 character tags = 30 for Full.
  std::size_t tagCount() const {
    return inspector->tagItems(inspector->categoriesSection()).size() +
           inspector->tagItems(inspector->characterSection()).size();
  }
};

// Built on the first call, which each benchmark makes before its timed loop, so the scan is not
// measured; later benchmarks share the same inspector.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// The tag check runs after the loop, outside the timing, and reports an error if the rounds worked
// on an inspector without its 30 tags.
void Rebuild(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.inspector->buildLayout();
    f.inspector->refresh();
    f.inspector->stack()->layout(&f.editor.screen, *f.inspector->getBounds());
  }
  if (f.tagCount() != 30) state.SkipWithError("tags missing");
}

// Builds the items once up front, so it does not depend on Rebuild having run, for instance under
// a benchmark filter.
void Refresh(benchmark::State& state) {
  Fixture& f = fixture();
  f.inspector->buildLayout();
  for (auto _ : state) {
    f.inspector->refresh();
    f.inspector->stack()->layout(&f.editor.screen, *f.inspector->getBounds());
  }
  if (f.tagCount() != 30) state.SkipWithError("tags missing");
}

// Values and bounds stay the same from round to round, so the stack is marked before each layout
// to ask for the work again.
void Layout(benchmark::State& state) {
  Fixture& f = fixture();
  f.inspector->buildLayout();
  f.inspector->refresh();
  for (auto _ : state) {
    f.inspector->stack()->markNeedsLayout();
    f.inspector->stack()->layout(&f.editor.screen, *f.inspector->getBounds());
  }
}

}  // namespace

BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh)->Unit(benchmark::kMillisecond);
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

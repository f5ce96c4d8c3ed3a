// Fuzzes loading preset files through the browser's list: the first byte picks the list (main,
// module or tuning) and, for the main list, the file's extension (every reader and one without);
// the rest is the file. loadFile must answer without letting an exception out, and a state it
// hands on lies within the file (its length no more than the file's).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AM_PluginDefinition.h"
#include "ModulePresetList.h"
#include "ViewTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The engine's side: the size of the last state handed on.
class TakingInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  void setStateInfo(const void* data, std::int32_t size, const char*) override {
    if (!data || size <= 0) std::abort();
    // Touch every byte: a state outside the file's bytes is reported by the sanitizer.
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < size; ++i) sum += static_cast<const unsigned char*>(data)[i];
    lastSize = size;
    checksum += sum;
  }
  std::int32_t lastSize = 0;
  std::uint32_t checksum = 0;
};

struct Fixture {
  Fixture() : screen(200, 100), vi(&provider) {
    static const PluginDefinition table[AM_PluginDefinitions::kRows] = {
        {0, fourCharCode("KqTx"), 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200,
         600}};
    AM_PluginDefinitions::install(table);
    const std::int32_t core = provider.addModule("PCore");
    provider.addParameter(core, "PFile", "preset file", k_chunkText, 0, 256, 0);
    provider.addParameter(core, "PFold", "preset folder", k_chunkText, 0, 256, 0);
    provider.addParameter(core, "outDtd", "outDated", k_meter, 0, 1, 0);
    const std::int32_t osc = provider.addModule("Osc1");
    tuning = provider.addParameter(osc, "Tune", "tuning", k_chunk, 0, 512, 0);
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    ProcessDescription description;
    std::strcpy(description.productName, "Trommelux");
    viewMan->setProcessDescription(description);
    viewMan->registerVocabulary();
    vi.attachViewMan(viewMan.get());
    main = std::make_unique<ModulePresetList>(*viewMan, "Trommelux", "Presets", "main", 0);
    module = std::make_unique<ModulePresetList>(*viewMan, "Trommelux", "Osc1", "osc",
                                                AM_ViewPresetList::kKindModule);
    tunings = std::make_unique<ModulePresetList>(*viewMan, "Trommelux", "Tuning", "tun",
                                                 AM_ViewPresetList::kKindTuning);
    tunings->setBoundParameter(tuning + 1);
    folder = fs::temp_directory_path() / ("trx-fuzz-preset-load-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  TakingInterface vi;
  std::int32_t tuning = -1;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  std::unique_ptr<ModulePresetList> main, module, tunings;
  fs::path folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture* fixture = new Fixture;  // one editor for the whole run, as in a host
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".qvp",   ".fxp", ".vstpreset", ".nksf",
                                            ".nksfx", ".tfx", ".aupreset"};
  constexpr std::size_t kCount = sizeof kExtensions / sizeof kExtensions[0];
  const std::size_t choice = data[0] % (kCount + 2);
  ModulePresetList* list = fixture->main.get();
  std::string name = "Fuzz";
  if (choice < kCount) {
    name += kExtensions[choice];
  } else if (choice == kCount) {
    list = fixture->module.get();
    name += ".osc";
  } else {
    list = fixture->tunings.get();
    name += ".tun";
  }
  const fs::path path = fixture->folder / name;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  fixture->vi.lastSize = 0;
  try {
    const bool loaded = list->loadFile(path);
    const std::int32_t handed = fixture->vi.lastSize;
    if (loaded && list != fixture->tunings.get() && (handed <= 0 || std::size_t(handed) > size - 1))
      std::abort();
  } catch (...) {
    std::abort();  // nothing may leave a load
  }
  std::error_code ignored;
  fs::remove(path, ignored);
  return 0;
}

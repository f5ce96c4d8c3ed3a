// Fuzzes the wavetable selector with what comes from outside: a record of any size and bytes (as
// presets and host state hand it over) and a "Wavetables" folder of hostile names (any bytes but
// "/" and NUL, not always UTF-8, names ending in every extension). The selector receives the
// record, draws its lines, opens its pop-up (in either half, picking a random item), steps in
// all four directions and rescans.
//
// Input: a flags byte, two bytes of record size (0-1,247; little-endian), the record's bytes,
// then the folder: one entry per line, "d"/"f" then a path whose parts the "/" separates
// (at most 64 entries, 8 levels).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_DebugOutput.h"
#include "AM_PatchingControls.h"
#include "AM_View_WavetableSelector.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "TempDataFolder.h"
#include "WaveTableTree.h"

namespace {

class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

void makeFolder(const std::filesystem::path& library, const std::string& text) {
  std::error_code ignored;
  std::filesystem::remove_all(library, ignored);
  std::filesystem::create_directories(library, ignored);
  std::size_t start = 0;
  for (int entry = 0; entry < 64 && start < text.size(); ++entry) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 2) continue;
    std::filesystem::path path = library;
    int levels = 0;
    std::size_t at = 1;
    while (at < line.size() && levels < 8) {
      std::size_t slash = line.find('/', at);
      if (slash == std::string::npos) slash = line.size();
      std::string part = line.substr(at, slash - at);
      at = slash + 1;
      part.erase(std::remove(part.begin(), part.end(), '\0'), part.end());
      if (part.empty() || part == "." || part == ".." || part.size() > 200) continue;
      path /= part;
      ++levels;
    }
    if (path == library) continue;
    if (line[0] == 'd') {
      std::filesystem::create_directories(path, ignored);
    } else {
      std::filesystem::create_directories(path.parent_path(), ignored);
      FILE* file = std::fopen(path.c_str(), "wb");
      if (file) std::fclose(file);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietOutput quiet;
  AM_Platform::installDebugOutput(&quiet);
  static trx_test::TempDataFolder dataFolder;
  if (size < 3 || size > (std::size_t(1) << 20)) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t recordSize = std::size_t(data[1] | data[2] << 8) % 1248;
  const std::size_t recordBytes = std::min(recordSize, size - 3);
  // The record as a block of its claimed size; bytes the input lacks are left random-free zero.
  std::vector<std::uint8_t> record(std::max<std::size_t>(recordSize, 1), 0);
  std::memcpy(record.data(), data + 3, recordBytes);
  const std::string folder(reinterpret_cast<const char*>(data) + 3 + recordBytes,
                           size - 3 - recordBytes);
  makeFolder(dataFolder.dataFolder() / "Wavetables", folder);

  WaveTableTree::forgetProcessState();
  std::int32_t file = -1;
  trx_test::EditorBench<input_test::RecordingViewMan> bench(
      {.width = 300,
       .height = 100,
       .product = "Trommelux",
       .module = "Osc1",
       .registerTypes = &registerPatchingControlTypes,
       .build = [&](view_test::TestProvider& p, std::int32_t osc) {
         file = p.addParameter(osc, "WFile", "Wavetable File", k_chunk, 0, float(recordSize), 0);
         p.addParameter(osc, "WStat", "Wavetable Status", k_meter, 0, 1, 0);
       }});
  bench.editRoot->setEditable(false);
  bench.parse(
      "CONTROL type='WavetableSelector On-Off' name='WS' bounds='10 10 200 40' parent='root'\n"
      "PROPERTY control='WS' name='colours' id='2' value='white'\n"
      "PARAMETER control='WS' port='Wavetable File' module='Osc1' parameter='WFile'\n"
      "PARAMETER control='WS' port='Wavetable Status' module='Osc1' parameter='WStat'\n");
  auto* selector = dynamic_cast<AM_View_WavetableSelector*>(bench.find("WS"));
  if (!selector) std::abort();
  selector->setParameterValue(AM_View_WavetableSelector::kFilePort, record.data());
  if (selector->record().text().size() >= WavetableFileRecord::kTextSize) std::abort();
  bench.viewMan->redrawAll();
  bench.viewMan->menuChoices.push_back(std::int32_t(flags >> 2));
  selector->mouseDown({50.0f, (flags & 1) ? 45.0f : 15.0f}, 0);
  for (std::int32_t step = 0; step < 4; ++step) {
    float pressed = 1.0f;
    selector->listenerValueChanged(step, &pressed);
  }
  if (flags & 2) selector->receive(nullptr, AM_View_WavetableSelector::kRescanMessage, 0, nullptr);
  bench.viewMan->menuChoices.push_back(std::int32_t(flags >> 1));
  selector->mouseDown({50.0f, 45.0f}, 0);
  bench.viewMan->redrawAll();
  if (selector->currentPath().size() > AM_View_WavetableSelector::kMaxPathLength) std::abort();
  WaveTableTree::forgetProcessState();
  return 0;
}

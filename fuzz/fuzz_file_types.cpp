// Fuzzes what a file is and whether it fits: the first byte picks the file's extension and the
// running module, the rest are the file's bytes. The file is typed, judged for compatibility
// (from the file and from the bytes), and its identity lines and favourites-file header read.
// Every answer must be one of the defined codes; a native preset typed as a whole-product preset
// must name the module "main"; the header's marks lie in -1..99 and an error keeps no marks
// read after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "AM_FavouritesFile.h"
#include "AM_PresetFileTypes.h"
#include "FuzzFolder.h"

namespace fs = std::filesystem;

namespace {

const char* const kExtensions[] = {".qvp",  ".fxp", ".qorv-fav", ".qvp.bak",
                                   ".nksf", ".QVP", ".tun",      ".vstpreset"};
const char* const kModules[] = {"main", "LFO 1", "Tuning", "AmpEnv"};
const char* const kProducts[] = {"Trommelux", "Tarvo2", "Wirn", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string extension = kExtensions[pick & 7];
  const std::string module = kModules[(pick >> 3) & 3];
  const std::string product = kProducts[(pick >> 5) & 3];
  const fs::path file = fuzzFolder() / ("Fuzzed" + extension);
  writeFuzzFile(file, data + 1, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const AM_Parser::TypeScanResult type = determinteTypeFromFile(file, product);
  if (type.type < 0 || type.type > AM_Clipboard::kSoundSet) std::abort();
  if (extension == ".qvp" && type.type == AM_Clipboard::kMainPreset && type.module != "main")
    std::abort();

  const PresetCompatibility fromFile = checkPresetFileCompatibility(file, product, module);
  if (fromFile.code < kPresetFits || fromFile.code > kFileInaccessible) std::abort();
  for (const bool nks : {false, true}) {
    const PresetCompatibility fit =
        scanPresetCompatibility(file, bytes, product, module, nks, pick & 1);
    if (fit.code < kPresetFits || fit.code > kUnknownFileFormat) std::abort();
    if (fit.code == kPresetFits && !fit.text.empty()) std::abort();
  }

  const PresetIdentity identity = readPresetIdentity(bytes);
  if (identity.module.find_first_of("\r\n") != std::string::npos) std::abort();
  if (identity.product.find_first_of("\r\n") != std::string::npos) std::abort();

  const FavouritesFileInfo info = readFavouritesFileInfo(file);
  for (const int mark : info.marks)
    if (mark < -1 || mark > 99) std::abort();
  if (info.error && !info.marks.empty()) std::abort();
  return 0;
}

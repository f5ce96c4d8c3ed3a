/*
 * Works out what kind of file a path holds and whether the running product and module can take it.
 * determinteTypeFromFile picks a scan function by extension from a table, while
 * scanPresetCompatibility judges bytes already read, which checkPresetFileCompatibility supplies
 * from the file. Both paths take product and module from readPresetIdentity, which cuts numbering
 * from the module and unifies product spellings, so that later comparisons can be exact.
 * Compatibility between different products comes from two fixed tables of directed pairs. The one
 * state that changes is the map from folder name to short type name, kept under a mutex.
 */
#include "AM_PresetFileTypes.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "AM_DebugLog.h"
#include "AM_FavouritesFile.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"

namespace fs = std::filesystem;

namespace {

using AM_Parser::TypeScanResult;

constexpr std::string_view kMainModule = "main";
constexpr std::string_view kTuningModule = "Tuning";

// Folds A to Z only, independent of the locale, so "Lead.FXP" gives ".fxp" and matches the
// lower-case entries in the tables. Only the last extension counts: "Lead.qvp.bak" gives ".bak".
std::string lowerExtension(const fs::path& path) {
  std::string extension = AM_Presets::narrowPath(path.extension());
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return extension;
}

// The text after the key up to the end of its line; nothing when the line has no end.
std::optional<std::string_view> lineAfter(std::string_view text, std::string_view key) {
  const std::size_t found = text.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(found + key.size());
  const std::size_t end = rest.find_first_of("\n\r");
  // The key was found, so this is an empty text and not nullopt. For readPresetIdentity an
  // unterminated "#AM=" line thus still counts as found: the product stays empty and "\nM=" is not
  // tried.
  if (end == std::string_view::npos) return std::string_view();
  return rest.substr(0, end);
}

// 0 for no module, 3 a whole-product preset, 6 a tuning, 5 any other module.
int moduleKind(std::string_view module) {
  if (module.empty()) return AM_Clipboard::kNothing;
  if (module == kMainModule) return AM_Clipboard::kMainPreset;
  if (module == kTuningModule) return AM_Clipboard::kTuning;
  return AM_Clipboard::kModulePreset;
}

bool isHostPresetExtension(std::string_view extension) {
  return extension == ".fxp" || extension == ".vstpreset" || extension == ".tfx";
}

// The identity of a preset file as a scan result without a type yet; nothing (logged with the
// kind of file named) when the file cannot be read.
std::optional<TypeScanResult> identityOf(const fs::path& path, const char* kind) {
  const std::optional<PresetIdentity> identity = readPresetFileIdentity(path);
  if (!identity) {
    AM_STD::debugPrintf("Error(determinteTypeFromFile): Can't parse %s file %s", kind,
                        AM_Presets::narrowPath(path));
    return std::nullopt;
  }
  TypeScanResult result;
  result.product = identity->product;
  result.module = identity->module;
  return result;
}

// The type follows from the module alone, whatever product is running. A file without a module
// mark gets type 0, which determinteTypeFromFile treats as not recognised.
TypeScanResult scanNativePresetType(const fs::path& path, const std::string&) {
  std::optional<TypeScanResult> result = identityOf(path, "qvp");
  if (!result) return {};
  result->type = moduleKind(result->module);
  return *result;
}

// The product must equal the running one exactly; the compatibility tables are not consulted here.
// On a mismatch, product and module are filled in but the type is left unset, so
// determinteTypeFromFile drops the result.
TypeScanResult scanHostPresetType(const fs::path& path, const std::string& product) {
  std::optional<TypeScanResult> result = identityOf(path, "fxp");
  if (!result) return {};
  if (result->product == product && result->module == kMainModule)
    result->type = AM_Clipboard::kHostPreset;
  return *result;
}

// A favourites file gets its type only if it was read without error and its sub-product is the
// running product.
TypeScanResult scanFavouritesFileType(const fs::path& path, const std::string& product) {
  TypeScanResult result;
  const FavouritesFileInfo info = readFavouritesFileInfo(path, false);
  if (!info.error && info.subProduct == product) result.type = AM_Clipboard::kFavouritesFile;
  return result;
}

// For formats known by extension alone: the file is not opened, so its content may still turn out
// to be unusable.
template <int kType>
TypeScanResult fixedType(const fs::path&, const std::string&) {
  TypeScanResult result;
  result.type = kType;
  return result;
}

// Pairs (preset product, running product) whose main presets fit besides equal names.
const std::vector<std::pair<std::string_view, std::string_view>>& mainPresetCompatibility() {
  // Each pair holds in one direction only: a "TarvoLite" preset fits a running "Tarvo2", but a
  // "Tarvo2" preset does not fit "TarvoLite".
  static const std::vector<std::pair<std::string_view, std::string_view>> table = {
      {"Tarvo2", "TarvoKX"},    {"Tarvolina", "Tarvo2"},    {"Tarvolina", "TarvoKX"},
      {"TarvoLite", "Tarvo2"},  {"TarvoLite", "TarvoKX"},   {"Kremavit", "SweepwrightVA"},
      {"Trommelux", "Vendrak"}, {"VendrakLite", "Vendrak"},
  };
  return table;
}

// An empty product matches any product. Two empty modules mean that preset and running module must
// be of the same type; otherwise both names are compared as they stand.
struct ModuleCompatibilityRow {
  std::string_view presetProduct, runningProduct, presetModule, runningModule;
};
const std::vector<ModuleCompatibilityRow>& modulePresetCompatibility() {
  // Rows are directed as well, so each pair of products is entered both ways round.
  static const std::vector<ModuleCompatibilityRow> table = {
      {"TarvoKX", "Tarvo2", "", ""},    {"Tarvo2", "TarvoKX", "", ""},
      {"TarvoKX", "Tarvolina", "", ""}, {"Tarvolina", "TarvoKX", "", ""},
      {"Tarvo2", "Tarvolina", "", ""},  {"Tarvolina", "Tarvo2", "", ""},
      {"TarvoKX", "Tarvify", "", ""},   {"Tarvify", "TarvoKX", "", ""},
      {"Tarvify", "Tarvo2", "", ""},    {"Tarvo2", "Tarvify", "", ""},
      {"Tarvify", "Tarvolina", "", ""}, {"Tarvolina", "Tarvify", "", ""},
  };
  return table;
}

// Product names some products write in another spelling than their name.
std::string normalisedProduct(std::string_view product) {
  static const std::map<std::string_view, std::string_view> names = {{"Amber Crumb", "AmberCrumb"}};
  const auto found = names.find(product);
  return std::string(found == names.end() ? product : found->second);
}

// Expects the extension in lower case and the module already cut to its short type.
bool isAcceptedOtherFile(int runningKind, std::string_view extension,
                         std::string_view runningProduct, std::string_view runningModule) {
  return runningProduct == "Wirn" && runningKind == AM_Clipboard::kMainPreset &&
         runningModule == kMainModule && (extension == ".wav" || extension == ".qvm");
}

// Drops everything from the first slash, then trailing digits and white space, so "LFO 12/Rate"
// becomes "LFO". A name made only of digits ends up empty.
std::string cutTypeName(std::string_view name) {
  std::string_view cut = name.substr(0, std::min(name.find('/'), name.size()));
  while (!cut.empty() && ((cut.back() >= '0' && cut.back() <= '9') || cut.back() == ' ' ||
                          cut.back() == '\t' || cut.back() == '\n' || cut.back() == '\r'))
    cut.remove_suffix(1);
  return std::string(cut);
}

// Guards the map below, which is built on first use so that names can be registered even while
// static objects of other source files are still being constructed.
std::mutex gTypeNamesMutex;
std::map<std::string, std::string>& presetTypeNames() {
  static std::map<std::string, std::string> names;
  return names;
}

}  // namespace

// Extensions are written in lower case with their dot, as lowerExtension returns them. A new entry
// in another spelling would never match.
const std::vector<PresetFileTypeEntry>& presetFileTypeTable() {
  static const std::vector<PresetFileTypeEntry> table = {
      {{".qvp"}, scanNativePresetType},
      {{".fxp", ".vstpreset", ".tfx"}, scanHostPresetType},
      {{".qorv-soundset"}, fixedType<AM_Clipboard::kSoundSet>},
      {{".zip"}, fixedType<AM_Clipboard::kZip>},
      {{".tun"}, fixedType<AM_Clipboard::kTuning>},
      {{".wav"}, fixedType<AM_Clipboard::kWavFile>},
      {{".qorv-fav"}, scanFavouritesFileType},
      {{".mid", ".midi"}, fixedType<AM_Clipboard::kMidiFile>},
  };
  return table;
}

// The first matching scan with a non-zero type wins. If none has one, an empty result is returned,
// without the product or module a scan may have read.
TypeScanResult determinteTypeFromFile(const fs::path& path, const std::string& runningProduct) {
  const std::string extension = lowerExtension(path);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    // These two codes only mean that nothing stands at the path, for instance because a parent is
    // a plain file. Any other code is a failure to look and is logged as such.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory)
      AM_STD::debugPrintf("Error(determinteTypeFromFile): exception while accessing path:%s",
                          AM_Presets::narrowPath(path));
    else
      AM_STD::debugPrintf("Error(determinteTypeFromFile): can't find file path:%s",
                          AM_Presets::narrowPath(path));
    return {};
  }
  // Tested before the extension, so a folder named "Bass.qvp" is a folder and is never opened as a
  // preset.
  if (fs::is_directory(status)) {
    TypeScanResult result;
    result.type = AM_Clipboard::kFolder;
    return result;
  }
  for (const PresetFileTypeEntry& entry : presetFileTypeTable())
    for (const std::string& candidate : entry.extensions)
      if (candidate == extension)
        if (TypeScanResult result = entry.scan(path, runningProduct); result.type != 0)
          return result;
  return {};
}

PresetIdentity readPresetIdentity(std::string_view text) {
  PresetIdentity identity;
  if (const std::optional<std::string_view> module = lineAfter(text, "#cm="))
    identity.module = presetModuleShortTypeName(*module);
  std::optional<std::string_view> product = lineAfter(text, "#AM=");
  // The line break in the key ties it to the start of a line, so an "M=" in the middle of other
  // text is not taken for the product.
  if (!product) product = lineAfter(text, "\nM=");
  if (product) identity.product = normalisedProduct(*product);
  return identity;
}

std::optional<PresetIdentity> readPresetFileIdentity(const fs::path& path) {
  const AM_FileView view = AM_FileView::open(path);
  if (!view) return std::nullopt;
  // The identity must own its strings, as the view on the file is closed on return.
  return readPresetIdentity(std::string_view(view.data(), std::size_t(view.size())));
}

bool isMainPresetCompatible(std::string_view runningProduct, std::string_view presetProduct) {
  if (runningProduct == presetProduct) return true;
  const auto& table = mainPresetCompatibility();
  // The table stores the preset's product first, the reverse of this function's parameter order.
  // Swapping the pair would turn every one-way rule around.
  return std::find(table.begin(), table.end(), std::make_pair(presetProduct, runningProduct)) !=
         table.end();
}

bool isModulePresetCompatible(std::string_view runningProduct, std::string_view presetProduct,
                              std::string_view runningModuleShortType,
                              std::string_view presetModule) {
  // Whole-product presets are left to isMainPresetCompatible; without this line, equal products
  // with module "main" on both sides would pass here.
  if (presetModule == kMainModule) return false;
  if (runningProduct == presetProduct && runningModuleShortType == presetModule) return true;
  for (const ModuleCompatibilityRow& row : modulePresetCompatibility()) {
    if (!row.presetProduct.empty() && row.presetProduct != presetProduct) continue;
    if (!row.runningProduct.empty() && row.runningProduct != runningProduct) continue;
    const bool modulesFit =
        row.presetModule.empty() && row.runningModule.empty()
            ? presetModule == runningModuleShortType
            : row.presetModule == presetModule && row.runningModule == runningModuleShortType;
    // Rows that do not fit are skipped, not final. A "TarvoKX" preset of module "Env" fits a
    // running "Tarvo2" whose module is "Env", but not one whose module is "LFO".
    if (modulesFit) return true;
  }
  return false;
}

// The path serves only for its extension; nothing is opened, and the content comes from the bytes.
// An empty result means compatible; otherwise the text names the product or module that did not
// fit.
PresetCompatibility scanPresetCompatibility(const fs::path& path, std::string_view bytes,
                                            const std::string& runningProduct,
                                            const std::string& runningModule, bool acceptNks,
                                            bool acceptHostPresets) {
  std::string extension = lowerExtension(path);
  // A backup copy of a preset ("X.qvp.bak") is judged as the preset.
  if (extension == ".bak") extension = lowerExtension(path.stem());
  const std::string runningShort = presetModuleShortTypeName(runningModule);
  const int runningKind = moduleKind(runningShort);

  if (extension == ".qvp") {
    const PresetIdentity identity = readPresetIdentity(bytes);
    const int presetKind = moduleKind(identity.module);
    if (presetKind != moduleKind(runningModule)) return {kPresetOfOtherModule, identity.module};
    if (presetKind == AM_Clipboard::kMainPreset)
      return isMainPresetCompatible(runningProduct, identity.product)
                 ? PresetCompatibility{}
                 : PresetCompatibility{kPresetOfOtherProduct, identity.product};
    if (isModulePresetCompatible(runningProduct, identity.product, runningShort, identity.module))
      return {};
    // Also reached when the modules agree but the products do not, hence both are named, as in
    // "Vendrak:Env".
    return {kPresetOfOtherModule, identity.product + ":" + identity.module};
  }
  // Host formats count only where a whole product is running. For a single module, or with the
  // matching flag off, they fall through to the unknown format at the end.
  if (runningKind == AM_Clipboard::kMainPreset &&
      ((acceptHostPresets && isHostPresetExtension(extension)) ||
       (acceptNks && (extension == ".nksf" || extension == ".nksfx")))) {
    const PresetIdentity identity = readPresetIdentity(bytes);
    return isMainPresetCompatible(runningProduct, identity.product)
               ? PresetCompatibility{}
               : PresetCompatibility{kPresetOfOtherProduct, identity.product};
  }
  // Judged by extension and running module only; the bytes are not looked at.
  if (extension == ".tun")
    return runningShort == kTuningModule ? PresetCompatibility{}
                                         : PresetCompatibility{kPresetOfOtherModule, "Tuning"};
  return {isAcceptedOtherFile(runningKind, extension, runningProduct, runningShort)
              ? kAcceptedOtherFile
              : kUnknownFileFormat,
          {}};
}

PresetCompatibility checkPresetFileCompatibility(const fs::path& path,
                                                 const std::string& runningProduct,
                                                 const std::string& runningModule) {
  const AM_FileView view = AM_FileView::open(path);
  // An empty file is reported like one that cannot be opened, even for formats whose content is
  // not examined.
  if (!view || view.size() == 0) return {kFileInaccessible, {}};
  return scanPresetCompatibility(path, std::string_view(view.data(), std::size_t(view.size())),
                                 runningProduct, runningModule, false, true);
}

bool isNotAppleDoubleFile(const fs::path& path) { return !AM_Presets::isAppleDoubleName(path); }

// The extension is compared exactly, so "Lead.QVP" is not listed here although
// determinteTypeFromFile would scan it.
bool isNativePresetFile(const fs::path& path) {
  return path.extension() == ".qvp" && isNotAppleDoubleFile(path);
}

void registerPresetTypeName(const std::string& shortTypeName, const std::string& folderName) {
  std::lock_guard lock(gTypeNamesMutex);
  // The folder name is the key, and emplace keeps an existing entry: the first type registered for
  // a folder stays.
  presetTypeNames().emplace(folderName, shortTypeName);
}

std::optional<std::string> presetTypeNameOfFolder(const std::string& folderName) {
  std::lock_guard lock(gTypeNamesMutex);
  const auto found = presetTypeNames().find(folderName);
  if (found == presetTypeNames().end()) return std::nullopt;
  // Returned as a copy made under the lock, so the caller holds no reference into the shared map.
  return found->second;
}

// Numbering is cut before the comparison, so "Amp Envelope 1" and "Mod Envelope" both give
// "Envelope" and count as one type.
std::string presetModuleTypeName(std::string_view moduleName) {
  std::string name = cutTypeName(moduleName);
  if (name == "Amp Envelope" || name == "Mod Envelope") return "Envelope";
  return name;
}

// The same for short names: "ModEnv2" gives "Env". Both sides of a compatibility check must pass
// through here, or equal modules would compare as different.
std::string presetModuleShortTypeName(std::string_view shortModuleName) {
  std::string name = cutTypeName(shortModuleName);
  if (name == "AmpEnv" || name == "ModEnv") return "Env";
  return name;
}

// Unlike the type names above, this keeps the numbering: "LFO 2/Rate" gives "LFO 2". A name
// without a slash is returned whole.
std::string moduleNameBeforeSlash(std::string_view moduleName) {
  return std::string(moduleName.substr(0, std::min(moduleName.find('/'), moduleName.size())));
}

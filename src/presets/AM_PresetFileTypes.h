#pragma once
// What a file is, and whether a preset file belongs to the running product and module.
//
// Files reach the library from its folders, from drag and drop, the clipboard and sound-set
// packages. determinteTypeFromFile classifies a path by its extension and, for presets and
// favourites files, by what the file says of itself; scanPresetCompatibility decides whether a
// preset may be loaded by the running product and module, consulting the built-in tables of
// sibling products whose presets are interchangeable. A preset names itself with two lines of
// its text: "#AM=" followed by the product that wrote it and "#cm=" followed by its module
// ("main" for a whole-product preset).
//
//   const AM_Parser::TypeScanResult type = determinteTypeFromFile(path, "Trommelux");
//   if (type.type == AM_Clipboard::kMainPreset) ...
//   const PresetCompatibility fit = checkPresetFileCompatibility(path, "Trommelux", "main");
//
// Thread: [any]. The tables are built once (thread-safe) and never change; the registry of
// preset type names has a lock of its own. The file operations read whole files through
// AM_FileView: not on the audio thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Clipboard {

// Kinds of things the clipboard, drag and drop and the library hand around. The values are
// stored and compared as numbers by their users.
enum Type : int {
  kNothing = 0,
  kFolder = 1,
  kZip = 2,             // ".zip"
  kMainPreset = 3,      // ".qvp" of the module "main"
  kHostPreset = 4,      // ".fxp", ".vstpreset", ".tfx" of the running product's module "main"
  kModulePreset = 5,    // ".qvp" of another module
  kTuning = 6,          // ".tun", or a ".qvp" of the module "Tuning"
  kMidiFile = 7,        // ".mid", ".midi"
  kWavFile = 8,         // ".wav"
  kFavouritesFile = 9,  // ".qorv-fav" of the running product
  kSoundSet = 10,       // ".qorv-soundset"
};

}  // namespace AM_Clipboard

namespace AM_Parser {

struct TypeScanResult {
  int type = AM_Clipboard::kNothing;
  std::string product;  // the preset's "#AM=" product, when read
  std::string module;   // the preset's "#cm=" module as its short type name, when read
};

}  // namespace AM_Parser

// One row of the type table: extensions (lower case, with the dot) and how a file of them is
// typed, given its path and the running product's name.
struct PresetFileTypeEntry {
  std::vector<std::string> extensions;
  AM_Parser::TypeScanResult (*scan)(const std::filesystem::path& path, const std::string& product);
};
// The table in the order it is consulted.
const std::vector<PresetFileTypeEntry>& presetFileTypeTable();

// Classifies the path: its extension in lower case picks the table rows; a folder is kFolder.
// Failures give type 0 and a log line ("Error(determinteTypeFromFile): ...").
AM_Parser::TypeScanResult determinteTypeFromFile(const std::filesystem::path& path,
                                                 const std::string& runningProduct);

enum PresetCompatibilityCode : int {
  kPresetFits = 0,
  kPresetOfOtherProduct = 1,  // text: the preset's product
  kPresetOfOtherModule = 2,   // text: the module, "product:module" or "Tuning"
  kAcceptedOtherFile = 3,
  kUnknownFileFormat = 4,
  kFileInaccessible = 5,  // only from checkPresetFileCompatibility
};
struct PresetCompatibility {
  int code = kPresetFits;
  std::string text;
};

// Whether the preset with these bytes may be loaded by the running product and module. The
// callers in this program pass acceptNks = false; the browser passes acceptHostPresets = true,
// the sound-set verifier false.
PresetCompatibility scanPresetCompatibility(const std::filesystem::path& path,
                                            std::string_view bytes,
                                            const std::string& runningProduct,
                                            const std::string& runningModule, bool acceptNks,
                                            bool acceptHostPresets);
// The same on the file (acceptNks false, acceptHostPresets true); kFileInaccessible when it
// cannot be read or is empty.
PresetCompatibility checkPresetFileCompatibility(const std::filesystem::path& path,
                                                 const std::string& runningProduct,
                                                 const std::string& runningModule);

struct PresetIdentity {
  std::string module;   // short type name (presetModuleShortTypeName); empty when not named
  std::string product;  // empty when not named
};
// The identity lines of a preset text (the first of each). Linear in the text.
PresetIdentity readPresetIdentity(std::string_view text);
// The same on a file; nothing when it cannot be read.
std::optional<PresetIdentity> readPresetFileIdentity(const std::filesystem::path& path);

bool isMainPresetCompatible(std::string_view runningProduct, std::string_view presetProduct);
bool isModulePresetCompatible(std::string_view runningProduct, std::string_view presetProduct,
                              std::string_view runningModuleShortType,
                              std::string_view presetModule);

// False when the file name begins with "._".
bool isNotAppleDoubleFile(const std::filesystem::path& path);
// The extension is ".qvp" exactly (letter case counts) and the name does not begin with "._".
bool isNativePresetFile(const std::filesystem::path& path);

// The process-wide registry from a module's preset-folder name to its short preset type name,
// filled as preset lists are made; the first registration of a folder name wins.
void registerPresetTypeName(const std::string& shortTypeName, const std::string& folderName);
std::optional<std::string> presetTypeNameOfFolder(const std::string& folderName);

// Module type names: the text before the first "/" with trailing digits and white space removed
// ("LFO 2" gives "LFO"); "Amp Envelope" and "Mod Envelope" both give "Envelope", and in short
// names "AmpEnv" and "ModEnv" give "Env".
std::string presetModuleTypeName(std::string_view moduleName);
std::string presetModuleShortTypeName(std::string_view shortModuleName);
// The text before the first "/", nothing trimmed.
std::string moduleNameBeforeSlash(std::string_view moduleName);

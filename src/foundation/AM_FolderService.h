#pragma once
// The folder service: which path a folder kind has for a product.
//
// Every file the program keeps outside the host's project lives in the product's data folder
// ("<product>.data", e.g. "Trommelux.data") or in one of the user's folders. SFindDirectory maps
// a folder kind (0..24) to a sub-folder of the data folder ("Data", "Presets", "Support", ...),
// a user folder (Documents, Public Documents, Desktop, Downloads) or the plug-in file itself.
//
// The data folder is discovered anew on every call, in this order: beside the plug-in file; via
// the shortcut "<product>.data.lnk" beside the plug-in file; via the per-user key store value
// "DataPath" under "Software\QORV\<product>" (the data folder itself); via the machine-wide value
// "DataPath" under "Software\QORV\VST" (the folder that holds it); via any "*.data.lnk" shortcut
// beside the plug-in file (the data folder beside the shortcut's target). A candidate counts only
// when isValidDataFolder accepts it. On Linux a shortcut is a symbolic link and the key store is
// a small file per scope (AM_Platform::KeyStore). A symbolic link to a folder where a folder
// belongs ("Support" kept on another disk) is that folder.
//
// The user's own state — "Support" (settings, MIDI assigns), "UserPresets", "PresetDatabase"
// and "Backups" — stays in the data folder while the user may write there. In a system-wide
// install the user cannot write, it goes to the user's folders instead: "Support" is
// $XDG_CONFIG_HOME/<product> (default ~/.config/<product>), the others are
// $XDG_DATA_HOME/<product>/<folder> (default ~/.local/share/<product>/...). The product's own
// folders ("Data", "Presets", "Modules", ...) are always those of the data folder.
//
// Texts are UTF-8; paths are std::filesystem::path. Nothing is cached, nothing is locked: every
// function here may be called from any thread at once ([any]). Files are touched, so none of
// them belongs on the audio thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "AM_KeyStore.h"

namespace AM_STD {

// What a lookup does with a folder that is missing. Any other value acts as kCreateMissing.
enum FolderCreationMode : std::int32_t {
  kCreateMissing = 0,  // create the folder and every missing parent
  kMustExist = 1,      // a missing folder gives nothing
  kUnchecked = 2,      // give the path whether it exists or not
};

// Folder kinds of SFindDirectory that do not name a data-folder sub-folder.
enum FolderKind : std::int32_t {
  kFolderData = 0,
  kFolderPresets = 1,
  kFolderModules = 2,
  kFolderNks = 3,
  kFolderTunefiles = 5,
  kFolderDocuments = 7,
  kFolderSupport = 8,
  kFolderDesktop = 11,
  kFolderDownloads = 13,
  kFolderNksPreviews = 16,
  kFolderPluginFile = 21,
  kFolderThemes = 22,
  kFolderMidiPrograms = 24,
};

// [any] The file of the loaded plug-in library, absolute and normalised, when it exists.
// Logs "ERROR: Could not find binary path" when it cannot be told.
std::optional<std::filesystem::path> pluginFilePath();

// [any] Runs the discovery described above for the product name (UTF-16, as the relocation
// dialog and SFindDirectory hand it over). Throws std::exception subclasses only for a plug-in
// folder that cannot be listed; SFindDirectory catches them.
std::optional<std::filesystem::path> findDataFolder(std::u16string_view productName);

// [any] True when the path exists, is a folder (links to a folder count), its last component is
// exactly "<product>.data" (case-sensitive) and it holds an entry "Data" (folder or file).
bool isValidDataFolder(const std::filesystem::path& path, std::u16string_view productName);

// [any] Writes the path as the per-user value "DataPath" of "Software\QORV\<product>" when
// isValidDataFolder accepts it. True when the value was written.
bool storeDataPath(const std::filesystem::path& path, std::string_view productName);

// [any] Applies a creation mode to a folder path:
//  - missing: kMustExist gives nothing, kUnchecked gives the path, any other mode creates it
//    with every missing parent (nothing when that fails) and makes it writable;
//  - an existing real folder: made writable, given back;
//  - a symbolic link to a folder: given back as it is (the target's mode is left alone);
//  - anything else standing there (a file, a link to a file, a dangling link): logged
//    ("Error: <path> is not a folder ..."), nothing; nothing is created through a dangling link.
std::optional<std::filesystem::path> applyCreationMode(const std::filesystem::path& path,
                                                       std::int32_t mode);

// [any] Makes sure the owner may use the path: a folder gets owner read, write and execute, a
// file owner read and write; a path that grants these already is not touched. A symbolic link
// is not followed (its own mode always grants everything). Logs
// "Error: Failed to fix permissions for '<path>': <reason>" and answers false when the mode
// cannot be changed.
bool makeWritable(const std::filesystem::path& path);

// The target of a shortcut and whether it can be used (it exists).
struct LinkTarget {
  std::optional<std::filesystem::path> target;
  bool usable = false;
};

// [any] Reads a shortcut (a symbolic link; a relative target counts from the link's folder).
// A path that is not a link logs "Could not load link <path> - most likely that is not a link.
// Error '<reason>'." and gives no target.
LinkTarget resolveLinkTarget(const std::filesystem::path& path);

// [any] The target of a shortcut when it exists, else nothing. Logs nothing.
std::optional<std::filesystem::path> resolveShortcutToDirectory(const std::filesystem::path& path);

// [any] A string value of the key store, with every NUL character removed; nothing when the
// key or the value is missing or the store cannot be read.
std::optional<std::string> readRegistryString(AM_Platform::KeyScope scope, std::string_view keyPath,
                                              std::string_view valueName);

}  // namespace AM_STD

// [any] The path of a folder kind for a product; nothing when there is none. Kinds 7, 11, 13 and
// 21 need no product; domain picks the user's (0) or the shared (1) variant of kinds 1 and 7;
// the maker name is carried for the callers' sake and not used. The Desktop (11) and Downloads
// (13) folders are answered only when they exist and are never made. Never throws: failures log
// "Error(SFindDirectory): failed for d:<domain> t:<kind>".
std::optional<std::filesystem::path> SFindDirectory(std::int32_t folderKind, std::int32_t domain,
                                                    std::string_view makerName,
                                                    std::string_view productName,
                                                    std::string_view subFolderName,
                                                    std::int32_t creationMode);

// [any] The user's own settings folder, $XDG_CONFIG_HOME/<product> (default
// ~/.config/<product>), whatever the data folder allows: the editor's preferences and the look
// the user made the default live there, one copy per user; the data folder's Support copies are
// only read, as defaults. The creation mode as for applyCreationMode. Never throws; nothing
// without a product name or a home folder.
std::optional<std::filesystem::path> SFindUserSettingsDirectory(std::string_view productName,
                                                                std::int32_t creationMode);

// [any] The data folder's own "Support" folder when it exists, writable or not (a system-wide
// install's defaults); never created. Never throws.
std::optional<std::filesystem::path> SFindDataSupportDirectory(std::string_view productName);

// [any] A module's own folder "Modules/<module name>" (created when missing; a link to a folder
// counts), or for the module name "Tuning" the "Tunefiles" folder. Never throws; failures are
// logged and give nothing.
std::optional<std::filesystem::path> SFindModuleDirectory(std::int32_t domain,
                                                          std::string_view makerName,
                                                          std::string_view productName,
                                                          std::string_view subFolderName,
                                                          std::string_view moduleName);

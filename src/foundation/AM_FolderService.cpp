#include "AM_FolderService.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <utility>

#include "AM_DebugLog.h"
#include "AM_FileAccess.h"
#include "AM_KnownFolders.h"
#include "AM_PluginLocation.h"
#include "AM_String.h"
#include "AM_XdgBaseDirs.h"

namespace fs = std::filesystem;

namespace {

// A name that goes below a folder of ours must stay below it: appending an absolute path would
// replace the folder, and ".." would climb out of it.
fs::path confinedName(std::string_view text) {
  fs::path name = AM_STD::utf8ToPath(text);
  if (name.has_root_directory() || name.has_root_name())
    throw std::invalid_argument("absolute path where a folder name is expected");
  for (const auto& part : name)
    if (part == "..") throw std::invalid_argument("'..' in a folder name");
  return name;
}

constexpr const char* kMakerKey = "Software\\QORV\\";
constexpr const char* kCommonKey = "Software\\QORV\\VST";
constexpr const char* kDataPathValue = "DataPath";

// Folder names inside the data folder, built once at load.
const std::string kNameData = "Data";
const std::string kNamePresets = "Presets";
const std::string kNameUserPresets = "UserPresets";
const std::string kNameModules = "Modules";
const std::string kNameNks = "NKS";
const std::string kNameMetaAssignment = "MetaAssignment";
const std::string kNameTunefiles = "Tunefiles";
const std::string kNameCcMaps = "CCMaps";
const std::string kNameSupport = "Support";
const std::string kNameDocumentation = "Documentation";
const std::string kNamePresetDatabase = "PresetDatabase";
const std::string kNameWavetables = "Wavetables";
const std::string kNamePreviews = ".previews";
const std::string kNameBackups = "Backups";
const std::string kNameReceipts = "Receipts";
const std::string kNameThemes = "Themes";
const std::string kNameMidiPrograms = "MIDI Programs";
const std::string kNameLocale = "Locale";

// The whole name matches ".+\.data\.lnk" (case-sensitive; "." takes no line break).
bool isDataShortcutName(std::string_view name) {
  constexpr std::string_view kSuffix = ".data.lnk";
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return false;
  return name.substr(0, name.size() - kSuffix.size()).find_first_of("\r\n") ==
         std::string_view::npos;
}

// The name of a kind that is one folder of a fixed name inside the data folder; null for the
// other kinds.
const std::string* dataFolderLeaf(std::int32_t kind) {
  static const std::pair<std::int32_t, const std::string*> kLeaves[] = {
      {0, &kNameData},           {2, &kNameModules},         {4, &kNameMetaAssignment},
      {5, &kNameTunefiles},      {6, &kNameCcMaps},          {8, &kNameSupport},
      {12, &kNameDocumentation}, {14, &kNamePresetDatabase}, {15, &kNameWavetables},
      {19, &kNameBackups},       {20, &kNameReceipts},       {23, &kNameLocale}};
  for (const auto& [leafKind, name] : kLeaves)
    if (leafKind == kind) return name;
  return nullptr;
}

bool isNotFound(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// A known folder of the user, created when missing as the shell does when asked to.
std::optional<fs::path> knownFolder(AM_Platform::KnownFolder which) {
  auto folder = AM_Platform::knownFolders().find(which);
  if (!folder) return std::nullopt;
  std::error_code ec;
  if (!fs::is_directory(*folder, ec)) {
    fs::create_directories(*folder, ec);
    if (ec) return std::nullopt;
  }
  return folder;
}

// A known folder of the user only when it is there: the Desktop and Downloads folders are the
// user's (or the desktop's) to make, and many Linux users have neither.
std::optional<fs::path> existingKnownFolder(AM_Platform::KnownFolder which) {
  auto folder = AM_Platform::knownFolders().find(which);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return std::nullopt;
  return folder;
}

// The kinds that hold the user's own state rather than the product's files: Support, the user's
// presets, the preset database and backups.
bool isUserStateKind(std::int32_t kind, std::int32_t domain) {
  return kind == 8 || kind == 14 || kind == 19 || (kind == 1 && domain == 0);
}

// The folder where the user's own state of a kind lives when the data folder cannot take it
// (a system-wide install the user may not write): settings in the user's configuration folder,
// presets, the preset database and backups in the user's data folder, each below the product's
// name.
std::optional<fs::path> perUserFolder(std::int32_t kind, std::string_view product,
                                      std::string_view subFolder) {
  const auto base = kind == 8 ? AM_Platform::xdgConfigHome() : AM_Platform::xdgDataHome();
  if (!base) return std::nullopt;
  const fs::path root = *base / confinedName(product);
  switch (kind) {
    case 8:
      return root;
    case 14:
      return root / kNamePresetDatabase;
    case 19:
      return root / kNameBackups;
    default:
      return root / kNameUserPresets / confinedName(subFolder.empty() ? product : subFolder);
  }
}

// Whether the user's state of a kind stays in the data folder: its folder there can be written
// (or, while missing, made), or is the user's own and can be made writable. Something else
// standing there stays too, for applyCreationMode to refuse.
bool staysInDataFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (fs::is_directory(status)) {
    if (AM_Platform::canWriteNearestFolder(folder)) return true;
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid();
  }
  if (fs::exists(fs::symlink_status(folder, ec))) return true;  // refused by applyCreationMode
  return AM_Platform::canWriteNearestFolder(folder);
}

// Makes an existing candidate canonical; a failure is logged with the given context and the
// candidate stays as it was.
fs::path canonicalOrAsIs(const fs::path& candidate, const char* context) {
  std::error_code ec;
  if (!fs::exists(candidate, ec)) return candidate;
  fs::path resolved = fs::canonical(candidate, ec);
  if (ec) {
    AM_STD::debugPrintf("ERROR: %s could not be resolved for %s - %s.", candidate.string(), context,
                        ec.message());
    return candidate;
  }
  return resolved;
}

std::optional<fs::path> findDirectory(std::int32_t kind, std::int32_t domain,
                                      std::string_view maker, std::string_view product,
                                      std::string_view subFolder, std::int32_t mode) {
  using AM_Platform::KnownFolder;
  switch (kind) {
    case 7:
      if (domain == 0) return knownFolder(KnownFolder::Documents);
      if (domain == 1) return knownFolder(KnownFolder::PublicDocuments);
      return std::nullopt;
    case 11:
      return existingKnownFolder(KnownFolder::Desktop);
    case 13:
      return existingKnownFolder(KnownFolder::Downloads);
    case 21:
      return AM_STD::pluginFilePath();
    case 16:
    case 22:
    case 24: {
      const std::int32_t innerKind = kind == 16 ? 3 : kind == 22 ? 8 : 1;
      const std::int32_t innerDomain = kind == 24 ? 1 : domain;
      const auto inner = findDirectory(innerKind, innerDomain, maker, product, subFolder, mode);
      if (!inner) return std::nullopt;
      const std::string& leaf = kind == 16   ? kNamePreviews
                                : kind == 22 ? kNameThemes
                                             : kNameMidiPrograms;
      return AM_STD::applyCreationMode(*inner / leaf, mode);
    }
    default:
      break;
  }
  if (kind < 0 || kind > 24 || kind == 9 || kind == 10 || kind == 17 || kind == 18)
    return std::nullopt;
  if (product.empty()) return std::nullopt;

  const auto data = AM_STD::findDataFolder(AM_STD::utf8ToWide(product));
  if (!data) return std::nullopt;
  fs::path path;
  if (kind == 1) {
    path = *data / (domain == 0 ? kNameUserPresets : kNamePresets) /
           confinedName(subFolder.empty() ? product : subFolder);
  } else if (kind == 3) {
    path = *data / kNameNks;
    if (!subFolder.empty()) path /= confinedName(subFolder);
  } else if (const std::string* leaf = dataFolderLeaf(kind)) {
    path = *data / *leaf;
  } else {
    return std::nullopt;
  }
  if (isUserStateKind(kind, domain) && !staysInDataFolder(path)) {
    const auto own = perUserFolder(kind, product, subFolder);
    return own ? AM_STD::applyCreationMode(*own, mode) : std::nullopt;
  }
  return AM_STD::applyCreationMode(path, mode);
}

}  // namespace

namespace AM_STD {

std::optional<fs::path> pluginFilePath() {
  try {
    const auto file = AM_Platform::pluginLocation().moduleFile();
    if (!file || file->empty()) return std::nullopt;
    const fs::path path = fs::absolute(*file).lexically_normal();
    if (!fs::exists(path)) return std::nullopt;
    return path;
  } catch (const std::exception&) {
    debugPrintf("ERROR: Could not find binary path");
    return std::nullopt;
  }
}

bool isValidDataFolder(const fs::path& path, std::u16string_view productName) {
  std::string expected;
  try {
    expected = wideToUtf8(productName) + ".data";
  } catch (const std::exception&) {
    return false;  // a name that cannot be spelled in UTF-8 names no folder
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  if (path.filename().string() != expected) return false;
  if (!fs::exists(path / kNameData, ec)) return false;
  return fs::is_directory(path, ec);
}

std::optional<fs::path> findDataFolder(std::u16string_view productName) {
  std::string product;
  try {
    product = wideToUtf8(productName);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const std::string folderName = product + ".data";

  // The folder of the plug-in file; discovery goes on without it when it cannot be resolved.
  std::optional<fs::path> pluginFolder;
  if (const auto file = pluginFilePath(); file && !file->parent_path().empty()) {
    fs::path folder = file->parent_path();
    std::error_code ec;
    if (fs::exists(folder, ec)) {
      fs::path resolved = fs::canonical(folder, ec);
      if (ec)
        debugPrintf("ERROR: %s could not be resolved for binary path - %s.", folder.string(),
                    ec.message());
      else
        pluginFolder = resolved;
    }
  }

  if (pluginFolder) {
    const fs::path beside = *pluginFolder / folderName;
    if (isValidDataFolder(beside, productName)) return beside;

    const fs::path shortcut = *pluginFolder / (folderName + ".lnk");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(shortcut, ec))) {
      if (auto target = resolveShortcutToDirectory(shortcut);
          target && isValidDataFolder(*target, productName))
        return target;
    }
  }

  // The user's own choice holds the data folder itself.
  if (auto value = readRegistryString(AM_Platform::KeyScope::CurrentUser, kMakerKey + product,
                                      kDataPathValue)) {
    const fs::path candidate = canonicalOrAsIs(fs::path(*value), "product dir");
    if (isValidDataFolder(candidate, productName)) return candidate;
  }

  // The machine-wide value holds the folder shared by the maker's products.
  if (auto value =
          readRegistryString(AM_Platform::KeyScope::LocalMachine, kCommonKey, kDataPathValue)) {
    const fs::path candidate = canonicalOrAsIs(fs::path(*value) / folderName, "common install dir");
    if (isValidDataFolder(candidate, productName)) return candidate;
  }

  if (pluginFolder) {
    for (const auto& entry : fs::directory_iterator(*pluginFolder)) {
      if (!isDataShortcutName(entry.path().filename().string())) continue;
      const auto target = resolveShortcutToDirectory(entry.path());
      if (!target || target->parent_path().empty()) continue;
      const fs::path candidate = target->parent_path() / folderName;
      if (isValidDataFolder(candidate, productName)) return candidate;
    }
  }
  return std::nullopt;
}

bool storeDataPath(const fs::path& path, std::string_view productName) {
  if (!isValidDataFolder(path, utf8ToWide(productName))) return false;
  std::string whyNot;
  if (!AM_Platform::keyStore().writeString(AM_Platform::KeyScope::CurrentUser,
                                           kMakerKey + std::string(productName), kDataPathValue,
                                           path.string(), &whyNot)) {
    debugPrintf("Error: could not store %s for %s - %s", kDataPathValue, std::string(productName),
                whyNot);
    return false;
  }
  return true;
}

bool makeWritable(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!ec && fs::is_symlink(status)) return true;
  if (!ec) {
    const fs::perms needed = fs::is_directory(status)
                                 ? fs::perms::owner_all
                                 : fs::perms::owner_read | fs::perms::owner_write;
    if ((status.permissions() & needed) == needed) return true;
    fs::permissions(path, needed, fs::perm_options::add, ec);
    if (!ec) return true;
  }
  debugPrintf("Error: Failed to fix permissions for '%s': %s", path.string(), ec.message());
  return false;
}

std::optional<fs::path> applyCreationMode(const fs::path& path, std::int32_t mode) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status)) {
    // A link to a folder is that folder; its target's mode is left to its owner.
    if (fs::is_directory(fs::status(path, ec))) return path;
    debugPrintf("Error: %s is not a folder (a link to %s)", path.string(),
                ec ? "nothing" : "something else");
    return std::nullopt;
  }
  if (status.type() == fs::file_type::not_found) {
    if (mode == kMustExist) return std::nullopt;
    if (mode == kUnchecked) return path;
    fs::create_directories(path, ec);
    if (ec) {
      debugPrintf("Error: could not create folder %s - %s", path.string(), ec.message());
      return std::nullopt;
    }
    makeWritable(path);
    return path;
  }
  if (ec) {
    debugPrintf("Error: could not read the status of %s - %s", path.string(), ec.message());
    return std::nullopt;
  }
  if (fs::is_directory(status)) {
    makeWritable(path);
    return path;
  }
  debugPrintf("Error: %s is not a folder", path.string());
  return std::nullopt;
}

LinkTarget resolveLinkTarget(const fs::path& path) {
  LinkTarget result;
  const auto link = AM_Platform::readShortcut(path);
  if (!link.target) {
    debugPrintf("Could not load link %s - most likely that is not a link. Error '%s'.",
                path.string(), link.error);
    std::error_code ec;
    (void)fs::is_directory(path, ec);
    if (ec && !isNotFound(ec))
      debugPrintf("Could not determine if %s is a directory. %s", path.string(), ec.message());
    return result;
  }
  std::error_code ec;
  result.usable = fs::exists(*link.target, ec);
  result.target = link.target;
  return result;
}

std::optional<fs::path> resolveShortcutToDirectory(const fs::path& path) {
  const auto link = AM_Platform::readShortcut(path);
  if (!link.target) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(*link.target, ec)) return std::nullopt;
  return link.target;
}

std::optional<std::string> readRegistryString(AM_Platform::KeyScope scope, std::string_view keyPath,
                                              std::string_view valueName) {
  auto value = AM_Platform::keyStore().readString(scope, keyPath, valueName);
  if (!value) return std::nullopt;
  std::erase(*value, '\0');
  return value;
}

}  // namespace AM_STD

std::optional<fs::path> SFindDirectory(std::int32_t folderKind, std::int32_t domain,
                                       std::string_view makerName, std::string_view productName,
                                       std::string_view subFolderName, std::int32_t creationMode) {
  try {
    return findDirectory(folderKind, domain, makerName, productName, subFolderName, creationMode);
  } catch (...) {
    // A status query or listing that failed, or a name that cannot become a path.
    AM_STD::debugPrintf("Error(SFindDirectory): failed for d:%d t:%d", domain, folderKind);
    return std::nullopt;
  }
}

std::optional<fs::path> SFindUserSettingsDirectory(std::string_view productName,
                                                   std::int32_t creationMode) {
  try {
    if (productName.empty()) return std::nullopt;
    const auto base = AM_Platform::xdgConfigHome();
    if (!base) return std::nullopt;
    return AM_STD::applyCreationMode(*base / confinedName(productName), creationMode);
  } catch (...) {
    AM_STD::debugPrintf("Error(SFindUserSettingsDirectory): failed for '%s'",
                        std::string(productName));
    return std::nullopt;
  }
}

std::optional<fs::path> SFindDataSupportDirectory(std::string_view productName) {
  try {
    if (productName.empty()) return std::nullopt;
    const auto data = AM_STD::findDataFolder(AM_STD::utf8ToWide(productName));
    if (!data) return std::nullopt;
    const fs::path support = *data / kNameSupport;
    std::error_code ec;
    if (!fs::is_directory(support, ec)) return std::nullopt;
    return support;
  } catch (...) {
    AM_STD::debugPrintf("Error(SFindDataSupportDirectory): failed for '%s'",
                        std::string(productName));
    return std::nullopt;
  }
}

std::optional<fs::path> SFindModuleDirectory(std::int32_t domain, std::string_view makerName,
                                             std::string_view productName,
                                             std::string_view subFolderName,
                                             std::string_view moduleName) {
  try {
    if (moduleName == "Tuning")
      return SFindDirectory(AM_STD::kFolderTunefiles, domain, makerName, productName, subFolderName,
                            AM_STD::kCreateMissing);
    const auto modules = SFindDirectory(AM_STD::kFolderModules, domain, makerName, productName,
                                        subFolderName, AM_STD::kCreateMissing);
    if (!modules) {
      AM_STD::debugPrintf("Error(SFindModuleDirectory): could not find module dir '%s'", "");
      return std::nullopt;
    }
    const fs::path folder = *modules / confinedName(moduleName);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (status.type() == fs::file_type::not_found) {
      fs::create_directory(folder, ec);
      if (ec && !fs::is_directory(fs::symlink_status(folder))) {
        AM_STD::debugPrintf("ErrorSFindModuleDirectory(): could not create dir '%s'",
                            folder.string());
        return std::nullopt;
      }
      return folder;
    }
    if (ec) throw fs::filesystem_error("status", folder, ec);
    if (fs::is_directory(status)) return folder;
    // A link to a folder kept elsewhere is that folder.
    if (fs::is_symlink(status) && fs::is_directory(fs::status(folder, ec))) return folder;
    AM_STD::debugPrintf(
        "Error(SFindModuleDirectory): could not resolve link or link is not a directory '%s'",
        folder.string());
    return std::nullopt;
  } catch (...) {
    AM_STD::debugPrintf("Error(SFindModuleDirectory): failed for module :%s",
                        std::string(moduleName));
    return std::nullopt;
  }
}

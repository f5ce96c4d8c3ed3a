// The preset manager: list creation, the shared libraries and the start-up of the main list.
#include "AM_PresetManager.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetUtilities.h"
#include "AM_PresetVocabulary.h"
#include "AM_SearchList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kListKindTuning = 4;

// The identity fields are arrays of 32 bytes that need not end in a null: strnlen stops at 32, so
// a field filled to its last byte gives 32 characters and not a read past the array.
std::string identityText(const char (&field)[32]) {
  return std::string(field, ::strnlen(field, sizeof field));
}

// Removes one separator, so "/a/b/" becomes "/a/b"; the size test keeps a lone "/" from becoming
// an empty path.
fs::path withoutTrailingSeparator(const fs::path& path) {
  std::string text = AM_Presets::narrowPath(path);
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return AM_Presets::widePath(text);
}

// The file SQLite keeps the library's main schema in; empty for a library in memory.
fs::path libraryFile(const AM_Presets::Database& library) {
  // SQLite can answer with null or with an empty string when a database has no file, so both are
  // tested before the conversion.
  const char* file = sqlite3_db_filename(library.impl().connection().get(), "main");
  return file && *file ? AM_Presets::widePath(file) : fs::path();
}

// An empty path, which libraryFile gives for a library in memory, equals nothing, not even another
// empty one. fs::equivalent needs files that exist; when it fails or says no, the cleaned-up
// spellings decide, so "/a/./b" and "/a/b" still agree before the file is there.
bool samePath(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error).lexically_normal() ==
         fs::weakly_canonical(b, error).lexically_normal();
}

// Moves the database of an older release to the current name, unless the current one exists.
void migrateOldDatabase(const fs::path& databasePath, const fs::path& oldPath) {
  // A failed move must not stop the start-up: it is logged, and startPresetLibrary goes on to open
  // the current path.
  try {
    if (fs::exists(databasePath) || !fs::exists(oldPath)) return;
    std::error_code error;
    // The error_code overload lets the cross-device case be told apart from real failures. A
    // rename cannot cross file systems, so there the file is copied and the old one removed
    // afterwards; in this order a failed copy throws while the old database is still in place.
    fs::rename(oldPath, databasePath, error);
    if (error == std::errc::cross_device_link) {
      fs::copy_file(oldPath, databasePath, fs::copy_options::overwrite_existing);
      fs::remove(oldPath);
    } else if (error) {
      throw fs::filesystem_error("cannot move the old database", oldPath, databasePath, error);
    }
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("%s", fmt::format("ERROR:{}", e.what()));
  }
}

}  // namespace

// ---- The list controller

PresetFolder& PresetListController::createRootFolder() {
  // Assigning mRoot destroys the previous tree, so folder pointers taken from it must not be used
  // after this call. The controller owns the new root and the caller gets a reference only.
  mRoot = std::make_unique<PresetRootFolder>(this);
  mRoot->setExpanded(true);
  return *mRoot;
}

// ---- SQLite's log and the libraries in memory

void sqliteLogCallback(void* context, int errorCode, const char* message) {
  (void)context;
  // Both codes come up in ordinary operation, when a write-ahead log is recovered on opening and
  // when SQLite builds an automatic index for a query, so they would only clutter the log.
  if (errorCode == SQLITE_NOTICE_RECOVER_WAL || errorCode == SQLITE_WARNING_AUTOINDEX) return;
  AM_STD::debugPrintf("sqlite log: (%d) %s\n", errorCode, message ? message : "");
}

std::shared_ptr<AM_Presets::Database> createMemoryDatabase() {
  return std::make_shared<AM_Presets::Database>(fs::path(":memory:"));
}

AM_PresetManager& AM_PresetManager::instance() {
  // The static's initialiser runs once, even with several threads calling. sqlite3_config is
  // accepted only before SQLite is initialised, so the callback is installed here, before there is
  // a manager that could open a library. A refusal is logged and the manager is made all the same.
  static AM_PresetManagerImpl manager = [] {
    const int result = sqlite3_config(SQLITE_CONFIG_LOG, sqliteLogCallback, nullptr);
    if (result == SQLITE_OK)
      AM_STD::debugPrintf("sqlite log installed.\n");
    else
      AM_STD::debugPrintf("sqlite log install error: %d.\n", result);
    // Made without a list factory, so createPresetList logs an error and returns null until
    // setListFactory has supplied one.
    return AM_PresetManagerImpl();
  }();
  return manager;
}

// ---- The manager

AM_PresetManagerImpl::~AM_PresetManagerImpl() {
  for (const auto& library : mLibraries)
    for (AM_Presets::DatabaseUpdatesDelegate* list : library->impl().listeners())
      list->databaseClosing(library.get());
  mStandIns.clear();
  mLibraries.clear();
}

// Registers the type names first, even when no list comes of it, then has the factory make the
// controller and gives it its folders. The result is null without a factory or when the factory
// returns null, so callers must test it.
std::unique_ptr<PresetListController> AM_PresetManagerImpl::createPresetList(
    AM_Presets::EditorServices& editor, const std::string& moduleName,
    const std::string& shortModuleName, int kind, std::int64_t maxNameLength) {
  const std::string listTypeName = presetModuleTypeName(moduleName);
  registerPresetTypeName(presetModuleShortTypeName(shortModuleName), listTypeName);
  const ProductIdentity identity = editor.productIdentity();
  if (!mFactory) {
    AM_STD::debugPrintf("ERROR: no preset list can be made for '%s'.", moduleName.c_str());
    return nullptr;
  }
  std::unique_ptr<PresetListController> list =
      mFactory(editor, identityText(identity.productName), moduleName, shortModuleName, kind);
  if (!list) return nullptr;
  if (moduleName == AM_PresetVocabulary::kPresets) {
    // Without a scripts folder startPresetLibrary is skipped, and the main list is returned
    // without this function giving it a root folder or a library.
    if (const std::optional<fs::path> scripts = editor.scriptsFolder()) {
      AM_STD::ensureWritableDirectory(*scripts);
      startPresetLibrary(*list, kind, listTypeName, identity, *scripts);
    }
  } else {
    setupModulePresetFolders(*list, kind, listTypeName, identity);
  }
  list->setMaxNameLength(maxNameLength);
  return list;
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::getDatabase(
    const fs::path& path, AM_Presets::EditorServices& editor) {
  // Open libraries are matched by the file itself and not by the spelling of the path, so two
  // editors that reach one file by different paths share one library.
  for (const auto& library : mLibraries)
    if (samePath(libraryFile(*library), path)) return library;
  for (const auto& [requested, library] : mStandIns)
    if (requested == path) return library;
  std::shared_ptr<AM_Presets::Database> library;
  try {
    library = std::make_shared<AM_Presets::Database>(path);
  } catch (const std::exception& e) {
    const std::string file = AM_Presets::narrowPath(path);
    AM_STD::debugPrintf("%s", fmt::format("ERROR: Preset Database not accessable at {}, {}. "
                                          "Changes to presets might not be saved.",
                                          file, e.what()));
    AM_STD::debugPrintf(
        "The preset library of this session is kept in memory: changes of "
        "marks, tags and searches made now will not be kept.");
    // Only a file that may not be opened is the user's to mend; a damaged one is moved aside
    // and rebuilt by the set-up and never comes here.
    const bool permission = dynamic_cast<const AM_Sqlite::exceptions::cantopen*>(&e) ||
                            dynamic_cast<const AM_Sqlite::exceptions::perm*>(&e) ||
                            dynamic_cast<const AM_Sqlite::exceptions::readonly*>(&e);
    editor.showModalMessageBox(
        "Preset Database not accessable",
        permission ? fmt::format("Please fix permission, then restart. path: {}, error: {}.", file,
                                 e.what())
                   : fmt::format("The preset database could not be opened. path: {}, error: {}.",
                                 file, e.what()));
    library = createMemoryDatabase();
    mStandIns.emplace_back(path, library);
  }
  mLibraries.push_back(library);
  return library;
}

// Opens the library and builds the main list's tree in a fixed order: the domain folders are
// registered as roots before setUp runs, then the list is attached, the virtual folders follow,
// and a folder is shown last. Two early returns leave less: without a database folder the list has
// an empty root, and without any domain folder the library is opened but neither set up here nor
// given to the list.
void AM_PresetManagerImpl::startPresetLibrary(PresetListController& list, int kind,
                                              const std::string& listTypeName,
                                              const ProductIdentity& identity,
                                              const fs::path& scriptsFolder) {
  // The main list's domains are the product's preset folders ("Presets" and "UserPresets", each
  // with the product's folder) whatever list kind the view passes: as a module folder both
  // domains would be one folder, every preset listed twice and the user's mixed with the factory's.
  const int directoryKind =
      kind == kListKindTuning ? AM_STD::kFolderTunefiles : AM_STD::kFolderPresets;
  PresetFolder& root = list.createRootFolder();
  std::unique_ptr<PresetDBFolder> local =
      scanPresetFolders(directoryKind, 1, "Local", identity, listTypeName);
  std::unique_ptr<PresetDBFolder> user =
      scanPresetFolders(directoryKind, 0, "User", identity, listTypeName);

  const std::optional<fs::path> databaseFolder = SFindDirectory(
      14, 1, identityText(identity.makerName), identityText(identity.productFolderName),
      identityText(identity.productName), AM_STD::kCreateMissing);
  // The scanned domain folders are not in the tree yet, so returning here discards them with their
  // owners.
  if (!databaseFolder) {
    AM_STD::debugPrintf("Failed to initialize the database");
    return;
  }
  const std::string product = identityText(identity.productName);
  const fs::path tagsFile = scriptsFolder / (product + "_" + listTypeName + ".tags");
  fs::path nksMapFile = scriptsFolder / product;
  // Appended as text because a product name may hold a dot: replace_extension would turn "Synth
  // 1.5" into "Synth 1.nksmap", while this gives "Synth 1.5.nksmap".
  nksMapFile += ".nksmap";
  // For product "Synth" and list type "Pads" the database is "Synth_Pads.presetsdb", its older
  // form "Synth_Pads.db" in the same folder, and the tags file "Synth_Pads.tags" in the scripts
  // folder. The list type keeps the files of different lists of one product apart.
  const std::string stem = product + "_" + listTypeName;
  const fs::path databasePath = *databaseFolder / (stem + ".presetsdb");
  // Has to come before getDatabase: once a file exists under the current name, the migration
  // leaves the old database where it is.
  migrateOldDatabase(databasePath, *databaseFolder / (stem + ".db"));

  std::shared_ptr<AM_Presets::Database> library = getDatabase(databasePath, list.editor());
  const std::uint64_t start = monotonicNanoseconds();
  PresetFolder* shown = nullptr;
  // Local is handled first, so it is the folder shown at the end whenever it was found, and User
  // only when it was not.
  for (std::unique_ptr<PresetDBFolder>* domain : {&local, &user}) {
    if (!*domain) continue;
    // Ownership passes to the root here, leaving the unique_ptr empty, so the returned pointer is
    // used from now on. The static_cast below relies on addChild returning the very folder it was
    // given.
    PresetFolder* folder = root.addChild(std::move(*domain));
    library->addRoot(folder->treePath(), static_cast<PresetDBFolder*>(folder)->fileSystemPath());
    if (!shown) shown = folder;
  }
  AM_STD::debugPrintf("added folders for '%s' in %.3f sec.\n", listTypeName.c_str(),
                      double(monotonicNanoseconds() - start) * 1e-9);
  if (!shown) return;  // no domain folder: an empty root; the library stays with the manager

  AM_Presets::Database::Impl& impl = library->impl();
  impl.setUp(tagsFile, nksMapFile, list.preference("Profile Preset Scan"),
             list.preference("Scan On Startup"), list.preference("Slow Preset Scan"));
  if (const std::optional<std::string> report = impl.takeDamageReport())
    list.editor().showModalMessageBox("Preset Database damaged", *report);
  list.setLibrary(library);
  library->addListener(&list, list.editor());
  // Without a valid stored tree the folder rebuild and the searches notice below are skipped, but
  // the search and library folders are still added and the domain folder is still shown.
  const bool treeLoaded = impl.storedFolderTreeValid();
  if (treeLoaded) list.rebuildFolderTree();
  if (AM_Presets::SearchLists* searches = impl.searchLists()) {
    root.addChild(makeSearchFolder(searches->history(), true));
    root.addChild(makeSearchFolder(searches->savedSearches(), false));
  }
  // Called directly once the history and saved-search folders are in the tree, so the list handles
  // the notice with them present.
  if (treeLoaded) list.databaseSearchesChanged(library.get());
  appendLibraryFolders(root, *library, list.preference("Duplicate Names Folder"));
  // The pointer was taken before rebuildFolderTree, so that method must leave the domain folders
  // themselves in place and replace only what lies below them.
  list.showFolder(shown, 1);
  list.applyFolderExpansionLevel();
}

// ---- Lists without library

std::unique_ptr<PresetDBFolder> scanPresetFolders(int directoryKind, int localFlag,
                                                  const std::string& domainName,
                                                  const ProductIdentity& identity,
                                                  const std::string& listTypeName) {
  const std::string maker = identityText(identity.makerName);
  const std::string productFolder = identityText(identity.productFolderName);
  const std::string product = identityText(identity.productName);
  // The list type counts only for module folders. The other kinds are looked up by maker, product
  // folder and product, with a missing folder to be created. startPresetLibrary passes only the
  // tuning and preset kinds, so its calls take the second branch.
  const std::optional<fs::path> folder =
      directoryKind == AM_STD::kFolderModules
          ? SFindModuleDirectory(localFlag, maker, productFolder, product, listTypeName)
          : SFindDirectory(directoryKind, localFlag, maker, productFolder, product,
                           AM_STD::kCreateMissing);
  if (!folder) {
    AM_STD::debugPrintf("AM_View_Interface::scanPresetFolders createDomainFolder failed");
    return nullptr;
  }
  auto domain = std::make_unique<PresetDBFolder>(domainName, withoutTrailingSeparator(*folder));
  domain->draggable = false;
  return domain;
}

void setupModulePresetFolders(PresetListController& list, int kind, const std::string& listTypeName,
                              const ProductIdentity& identity) {
  PresetFolder& root = list.createRootFolder();
  // The tuning folder must already exist here, whereas scanPresetFolders asks for it to be
  // created. If no folder is found, the list keeps an empty root and no folder is shown.
  std::optional<fs::path> folder;
  if (kind == kListKindTuning)
    folder = SFindDirectory(AM_STD::kFolderTunefiles, 1, identityText(identity.makerName),
                            identityText(identity.productFolderName),
                            identityText(identity.productName), AM_STD::kMustExist);
  else
    folder = SFindModuleDirectory(1, identityText(identity.makerName),
                                  identityText(identity.productFolderName),
                                  identityText(identity.productName), listTypeName);
  if (folder) addLocalPresetFolder(list, listTypeName, root, *folder);
  list.applyFolderExpansionLevel();
}

void addLocalPresetFolder(PresetListController& list, const std::string& listTypeName,
                          PresetFolder& root, const fs::path& folderPath) {
  (void)listTypeName;
  root.addChild(std::make_unique<PresetFSFolder>("Local", folderPath));
  // The front child is the folder just added only if the root was empty before, as it is straight
  // after createRootFolder.
  PresetFolder* first = root.children().front().get();
  PresetFolder* shown = first;
  if (!first->children().empty() && !first->hasPresets({})) {
    PresetFolder* factory = nullptr;
    PresetFolder* any = nullptr;
    for (const auto& child : first->children()) {
      if (!child->hasPresets({})) continue;
      // If "Bass" and "Factory Leads" both have presets, "Factory Leads" is shown whatever their
      // order; without it, the first child with presets is. When no child has any, the choice
      // falls back to "Local" itself. The search goes one level deep.
      if (!factory && child->name().starts_with("Factory")) factory = child.get();
      if (!any) any = child.get();
    }
    shown = factory ? factory : any ? any : first;
  }
  list.showFolder(shown, 1);
}

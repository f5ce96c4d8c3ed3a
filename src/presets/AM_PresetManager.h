#pragma once
// The process-wide preset manager: every editor asks it for the list controller of each module
// list it shows. The main list "Presets" gets the product's preset library (one SQLite database
// per product, shared by every editor of the process that shows it, open until the process
// ends) with its domain folders "Local" and "User" and the virtual folders; every other list
// gets one plain folder "Local" and no library.
//
//   auto list = AM_PresetManager::instance().createPresetList(editor, "Presets", "Presets", 2,
//                                                             64);
//
// The list controllers are the preset browser's (ModulePresetList); the manager makes them
// through a factory the browser installs, and talks to them and to their editor through the
// interfaces PresetListController and AM_Presets::EditorServices.
//
// Thread: [editor] for everything; only the creation of the process-wide instance is guarded.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_EditorServices.h"
#include "AM_PresetFolders.h"
#include "ProductIdentity.h"

// The list controller of one module list of one editor.
class PresetListController : public AM_Presets::DatabaseUpdatesDelegate {
 public:
  PresetListController(AM_Presets::EditorServices& editor, std::string moduleName, int kind)
      : mEditor(editor), mModuleName(std::move(moduleName)), mKind(kind) {}
  ~PresetListController() override = default;

  // A new, empty root folder (replacing the tree before).
  PresetFolder& createRootFolder();
  PresetFolder* rootFolder() const { return mRoot.get(); }
  // Makes the folder current and fills the list with its presets (flag 1: also expands its
  // ancestors).
  virtual void showFolder(PresetFolder* folder, int flag) = 0;
  virtual void applyFolderExpansionLevel() = 0;
  // Rebuilds the folders below the domain folders from the library's folder tree.
  virtual void rebuildFolderTree() = 0;
  // A switch of the list's "PresetBrowser" preferences ("Duplicate Names Folder", "Scan On
  // Startup", "Profile Preset Scan", "Slow Preset Scan").
  virtual bool preference(std::string_view key) const = 0;
  // The path is there; when it is not and report is set, the list tells the user and refreshes
  // itself. The base only looks.
  virtual bool checkFileExists(const std::filesystem::path& path, bool report);
  // Renames a file folder's directory, or moves it to the recycle bin, with the library and
  // the tree following; the list asks and reports. The base refuses (false).
  virtual bool renameFolder(PresetFolder& folder, const std::string& newName);
  virtual bool deleteFolder(PresetFolder& folder, bool alreadyGone);
  // ---- What the favourite and search folders' actions ask of their list (the base: nothing).
  // The tag of the list's selected folder, which a search is confined to.
  virtual std::optional<std::int64_t> selectedFolderTag() const { return std::nullopt; }
  // Gives every library preset at the paths (folders: all below them) the mark (-1: none);
  // the number of presets changed, 0 unless the library is ready.
  virtual int markPresetPaths(const std::vector<std::filesystem::path>& paths, int mark) {
    (void)paths;
    (void)mark;
    return 0;
  }
  // ---- Author and bank folders: what the tree's folders are queried with now (junk shown, the
  // current directory). The base hides junk and names no directory.
  virtual PresetFolderQuery folderQuery() const { return {}; }

  void setLibrary(std::shared_ptr<AM_Presets::Database> library) { mLibrary = std::move(library); }
  const std::shared_ptr<AM_Presets::Database>& library() const { return mLibrary; }
  void setMaxNameLength(std::int64_t length) { mMaxNameLength = length; }
  std::int64_t maxNameLength() const { return mMaxNameLength; }
  AM_Presets::EditorServices& editor() const { return mEditor; }
  const std::string& moduleName() const { return mModuleName; }
  int kind() const { return mKind; }

 private:
  AM_Presets::EditorServices& mEditor;
  std::string mModuleName;
  int mKind;
  std::unique_ptr<PresetFolder> mRoot;
  std::shared_ptr<AM_Presets::Database> mLibrary;
  std::int64_t mMaxNameLength = 0;
};

// Makes a list controller: (editor, product name, module name, short module name, list kind).
using PresetListFactory = std::function<std::unique_ptr<PresetListController>(
    AM_Presets::EditorServices&, const std::string&, const std::string&, const std::string&, int)>;

class AM_PresetManager {
 public:
  // The process-wide manager; the first call also routes SQLite's own error log to the debug
  // log.
  static AM_PresetManager& instance();

  // The list of a module for an editor (the caller owns it); nothing without a list factory.
  virtual std::unique_ptr<PresetListController> createPresetList(AM_Presets::EditorServices& editor,
                                                                 const std::string& moduleName,
                                                                 const std::string& shortModuleName,
                                                                 int kind,
                                                                 std::int64_t maxNameLength) = 0;
  virtual ~AM_PresetManager() = default;
};

class AM_PresetManagerImpl final : public AM_PresetManager {
 public:
  explicit AM_PresetManagerImpl(PresetListFactory factory = {}) : mFactory(std::move(factory)) {}
  // Tells every listener of every library databaseClosing, then lets the libraries go.
  ~AM_PresetManagerImpl() override;

  void setListFactory(PresetListFactory factory) { mFactory = std::move(factory); }
  bool hasListFactory() const { return bool(mFactory); }
  std::unique_ptr<PresetListController> createPresetList(AM_Presets::EditorServices& editor,
                                                         const std::string& moduleName,
                                                         const std::string& shortModuleName,
                                                         int kind,
                                                         std::int64_t maxNameLength) override;

  // The library of a database file, the same for every request of the same file. A file that
  // cannot be opened is reported (log line and one message box) and replaced by a library in
  // memory for this session, which later requests of the same path share.
  std::shared_ptr<AM_Presets::Database> getDatabase(const std::filesystem::path& path,
                                                    AM_Presets::EditorServices& editor);
  // The start-up of the main list: domain folders (the product's "Presets" and "UserPresets"
  // folders, for every list kind but the tuning list's), the database (an older ".db" of the
  // same name moved to the current name), the library's set-up and the virtual folders.
  void startPresetLibrary(PresetListController& list, int kind, const std::string& listTypeName,
                          const ProductIdentity& identity,
                          const std::filesystem::path& scriptsFolder);

  const std::vector<std::shared_ptr<AM_Presets::Database>>& libraries() const { return mLibraries; }

 private:
  PresetListFactory mFactory;
  std::vector<std::shared_ptr<AM_Presets::Database>> mLibraries;
  // Libraries in memory standing in for files that could not be opened, by requested path.
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<AM_Presets::Database>>> mStandIns;
};

// The set-up of a list without library: its one folder "Local" (the module's folder, or for
// list kind 4 the tuning folder).
void setupModulePresetFolders(PresetListController& list, int kind, const std::string& listTypeName,
                              const ProductIdentity& identity);
// Attaches the folder as "Local" and shows the first folder that has presets, preferring one
// whose name begins with "Factory".
void addLocalPresetFolder(PresetListController& list, const std::string& listTypeName,
                          PresetFolder& root, const std::filesystem::path& folderPath);
// The domain folder of a library's list, or nothing (logged) when the folder cannot be found.
std::unique_ptr<PresetDBFolder> scanPresetFolders(int directoryKind, int localFlag,
                                                  const std::string& domainName,
                                                  const ProductIdentity& identity,
                                                  const std::string& listTypeName);
// A library on an SQLite database in memory.
std::shared_ptr<AM_Presets::Database> createMemoryDatabase();
// SQLite's error log: "sqlite log: (<code>) <message>", except the notices 283 and 284.
void sqliteLogCallback(void* context, int errorCode, const char* message);

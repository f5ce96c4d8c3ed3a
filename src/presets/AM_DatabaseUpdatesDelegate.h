#pragma once
// What a preset library tells the preset lists that show it. The preset browser's list
// controller implements it and registers with the library (AM_Presets::Database::addListener);
// every call names the library first (null when a controller without a library calls its own
// operation).
//
// Thread: [editor]. The library calls listeners only on the editor thread, from its timer step,
// its set-up and the operations the editor calls; a scan thread never calls a listener.
namespace AM_Presets {

class Database;

class DatabaseUpdatesDelegate {
 public:
  virtual ~DatabaseUpdatesDelegate() = default;

  // The library's status code changed (PresetLibraryStatus); the library passes false.
  virtual void databaseStateChanged(Database* database, int status, bool flag) = 0;
  // Preset rows were added, removed, changed, renamed or moved.
  virtual void databasePresetsChanged(Database* database) = 0;
  // The contents of folders changed (counts, the shown folder).
  virtual void databaseFolderContentsChanged(Database* database) = 0;
  // The folder structure changed; with rebuildTree the folder tree is to be rebuilt.
  virtual void databaseFoldersChanged(Database* database, bool rebuildTree) = 0;
  // Tags or favourite marks of presets changed.
  virtual void databaseTagsChanged(Database* database) = 0;
  // A text column changed: 1 author, 2 description, 3 usage, 4 name, 7 bank.
  virtual void databaseMetaFieldChanged(Database* database, int fieldCode) = 0;
  // The search history or the saved searches changed, or another process changed the library.
  virtual void databaseSearchesChanged(Database* database) = 0;
  // The content of a stored search changed.
  virtual void databaseSearchUpdated(Database* database) = 0;
  // The library goes away; the listener detaches itself.
  virtual void databaseClosing(Database* database) = 0;
  // New library content was installed.
  virtual void databaseContentInstalled(Database* database) = 0;
};

}  // namespace AM_Presets

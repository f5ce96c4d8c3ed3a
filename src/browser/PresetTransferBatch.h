#pragma once
// PresetTransferBatch: one move or copy of dropped presets and folders into a directory of the
// browser, planned first (one entry per dragged source), then applied on disk and in the
// owning list's library. Conflicts with existing files are settled by one answer for the whole
// batch (kReplace, kKeepBoth, kLeaveOut), which applyAnswer turns into flags per entry.
//
//   PresetTransferBatch batch(list, sources, directory);
//   if (batch.conflicts().total() > 0) answer = ...;   // the list asks the user
//   batch.applyAnswer(answer);
//   batch.applyMove(answer);                           // or applyCopy
//
// A copy (and a move across file systems, which copies) is made whole in a private folder beside
// its target before it takes the name: one that fails part-way (a full disk, an unreadable file)
// leaves nothing at the target, and a move's source is removed only once its copy is whole.
// "Replace" keeps the old target until the new copy or move is complete beside it under a
// hidden name; only then does the old one go to the recycle bin (with its library rows) and the
// new one take its name. When the new one can take neither its name nor a numbered one (the
// folder turned read-only, the names were taken meanwhile), a moved item goes back to its source
// (to a numbered name beside it, its rows following, when that is taken) and a copy's hidden item
// is removed while its source is there. A move across file systems that copied the item but
// removed only part of its source keeps the copy, the only whole one, where it went (a "Replace"
// still swaps it in). Whatever is left where the user did not put it (or put there although the
// move failed) is named in Applied::leftElsewhere, and a moved item's rows follow it there (a
// folder's to the hidden name too; the scan takes hidden names in like any other). A folder is
// never moved or copied into itself or below itself.
// Library steps run only while the library is ready; a library step that fails is logged and
// the files stay where they went (the next scan takes them in).
//
// Thread: [editor]. Lives for one transfer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ModulePresetList;
namespace AM_Presets {
class Database;
}

class PresetTransferBatch {
 public:
  // The answer to the conflict question.
  enum Answer : std::int32_t { kNoConflict = 0, kReplace = 2, kKeepBoth = 3, kLeaveOut = 4 };
  // How a source's target relates to what is on disk.
  enum Relation : std::int32_t { kFree = 0, kTaken = 1, kItself = 2 };

  struct Entry {
    std::filesystem::path source;
    std::filesystem::path target;           // the target folder / the source's name
    std::filesystem::path effectiveTarget;  // where it goes (a numbered name after a clash)
    std::int32_t relation = kFree;
    bool isFolder = false;
    bool uniqueName = false;
    bool inFolderCache = false;
    std::optional<std::int64_t> presetId;
    std::filesystem::path leftAt;  // after a failed placing: where the item is, when not its source

    // The first free numbered name beside the target: a folder by its whole name, a file by its
    // stem below maxNameBytes with its extension.
    void makeUniqueTarget(std::size_t maxNameBytes);
  };

  struct Conflicts {
    int presets = 0;
    int folders = 0;
    int total() const { return presets + folders; }
  };

  // Plans the sources into the directory. A library is used only when it is ready.
  PresetTransferBatch(ModulePresetList& list, const std::vector<std::filesystem::path>& sources,
                      const std::filesystem::path& directory);

  const std::vector<Entry>& entries() const { return mEntries; }
  const std::filesystem::path& directory() const { return mDirectory; }
  Conflicts conflicts() const;
  // The first folder source that would go into itself or below itself; none when there is none.
  std::optional<std::filesystem::path> folderIntoItself() const;

  // What a move or copy did; the list rebuilds and tells its listeners from it.
  struct Applied {
    bool any = false;                  // something was moved or copied
    bool folders = false;              // a folder among them
    std::filesystem::path lastFolder;  // the last folder's new path
    std::filesystem::path refused;     // the item that went back: the library could not follow
    // The sources that could not be moved or copied (the user is told).
    std::vector<std::filesystem::path> failed;
    // A failed item and where it is, when that is not its source; also a hidden copy that could
    // not be removed (the user is told where).
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> leftElsewhere;
  };

  // Flags the entries that go to numbered names: those dropped into their own folder, and
  // under "Keep Both" those whose name is taken.
  void applyAnswer(Answer answer);
  // Moves the entries (those with a free name first, then the numbered ones); a source dropped
  // into its own folder stays. A failed entry is logged and the rest go on; an entry whose rows
  // cannot follow (another process holds the library) goes back, and the rest stay.
  Applied applyMove(Answer answer);
  // Copies the entries; with a ready library every copied preset gets its row and a copied
  // favourite keeps its mark. A failed entry is logged and the rest go on.
  Applied applyCopy(Answer answer);

 private:
  // Moves or copies a path to a target; false when it could not.
  using Transfer = bool (*)(const std::filesystem::path& source,
                            const std::filesystem::path& target);
  // A transfer with the words its failures are logged with ("move", "moved").
  struct Way {
    Transfer transfer;
    const char* verb;
    const char* done;
    bool moves;  // the source is gone once the transfer succeeded
  };

  bool leftOut(const Entry& entry, Answer answer) const;
  // Puts the entry at its effective target with the transfer (move or copy); a replaced target
  // is swapped in afterwards. True when the entry is in place; otherwise what is left elsewhere
  // than the source is added to applied.
  bool place(Entry& entry, Answer answer, const Way& way, Applied& applied);
  // place, with a failure (false or thrown) logged and the source added to applied.failed.
  bool placeOrList(Entry& entry, Answer answer, const Way& way, Applied& applied);
  // Removes the old target (recycle bin and library rows) and gives its name to what waits at
  // the hidden path. When the old one cannot be removed it stays untouched, and the new one
  // takes a numbered name beside it. False when the new one could not take either name.
  bool swapInReplacement(Entry& entry, const std::filesystem::path& waiting);
  // After a failed swap: a moved item (or a copy whose source vanished) goes back to its source,
  // or to a numbered name beside it when that is taken; a copy's hidden item is removed while the
  // source is there. Answers where the item is now; the source itself when it is back there.
  std::filesystem::path giveBack(const Entry& entry, const std::filesystem::path& waiting,
                                 bool moved, Applied& applied);
  // Moves the entry's rows after it (adds them for an item the library did not hold). False
  // when the rows could not follow.
  bool moveInLibrary(const Entry& entry, bool renamed);
  // The same, logging an error; false only when rows the library held stayed behind.
  bool followInLibrary(const Entry& entry);
  void addCopiedFolderToLibrary(const Entry& entry);
  void addCopiedFileToLibrary(const std::filesystem::path& file,
                              const std::optional<std::int64_t>& sourceId);
  std::size_t maxNameBytes() const;

  ModulePresetList& mList;
  AM_Presets::Database* mLibrary = nullptr;  // set while the library is ready
  std::filesystem::path mDirectory;
  std::vector<Entry> mEntries;
};

// Enters a regular preset file (a known preset extension, no "._" name) into the library; true
// when the path is a regular file.
bool registerDroppedFile(const std::filesystem::path& path, AM_Presets::Database& library);

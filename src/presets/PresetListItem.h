#pragma once
// One preset in a list of the preset browser: the record the library's list queries or a
// directory listing made (its row ID, name and format, the folder it lies in as a database
// path and as a file-system path, its favourite or junk mark), the name shown for it and the
// folder whose listing made it. The records of one list share one Location per folder.
//
//   std::vector<PresetListItem> items = makePresetListItems(std::move(records), &folder, {});
//   items[0].shownName();   // "Pad (VST3)" for Pad.vstpreset, "Pad" for Pad.qvp
//
// Thread: a plain value with one owner; Data::wideName() caches on first use, so one thread at
// a time. A Location never changes once made, so records on other threads may share it. The
// folder is not owned: it is valid while the tree that made the item stands.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PresetFolder;

class PresetListItem {
 public:
  // The folder a preset lies in. A list of tens of thousands of presets holds a few hundred
  // folders: one shared record per folder instead of two path copies per preset.
  struct Location {
    std::filesystem::path sourcePath;     // database folder
    std::filesystem::path directoryPath;  // file-system folder; empty outside every root
  };

  struct Data {
    std::int64_t id = 0;                       // presets.presetID, or the index in a listing
    std::string name;                          // UTF-8
    std::string extension;                     // with its dot; empty for an unknown format
    std::shared_ptr<const Location> location;  // null: both paths empty
    int mark = -1;                             // tagID of the favourite or junk mark; -1 none
    std::u16string displayText;                // left empty by the library

    const std::filesystem::path& directoryPath() const;
    const std::filesystem::path& sourcePath() const;
    // Gives the record a location of its own.
    void setPaths(std::filesystem::path source, std::filesystem::path directory);
    // The name as wide text, converted once; lists sorted by name compare these.
    const std::u16string& wideName() const;

   private:
    mutable std::optional<std::u16string> mWideName;
  };

  PresetListItem() = default;
  // Takes the record over and computes the display name.
  PresetListItem(std::unique_ptr<Data> data, PresetFolder* folder);
  // The record of a file: name and extension from the path, its directory, no mark.
  PresetListItem(std::int64_t id, const std::filesystem::path& file,
                 const std::filesystem::path& libraryPath, PresetFolder* folder);
  virtual ~PresetListItem() = default;
  // The item moved from keeps neither record nor folder.
  PresetListItem(PresetListItem&& other) noexcept;
  PresetListItem& operator=(PresetListItem&& other) noexcept;

  const Data* data() const { return mData.get(); }
  Data* data() { return mData.get(); }
  PresetFolder* folder() const { return mFolder; }
  // The name with a format suffix ("Pad (VST3)"); empty when the plain name is shown.
  const std::string& displayName() const { return mDisplayName; }
  // Decides the display name from the extension (compared byte for byte).
  void makeDisplayName();
  // The display name when there is one, else the record's name: the caption and sort key.
  std::string shownName() const;
  // The record's directory joined with name and extension.
  std::filesystem::path fullPath() const;

 private:
  std::unique_ptr<Data> mData;
  std::string mDisplayName;
  PresetFolder* mFolder = nullptr;
};

// Compares two shown names: negative, zero or positive.
using PresetNameComparator = std::function<int(const std::string&, const std::string&)>;

// One item per record, in order, each for the folder; sorted ascending by shown name when a
// comparator is given.
std::vector<PresetListItem> makePresetListItems(
    std::vector<std::unique_ptr<PresetListItem::Data>> records, PresetFolder* folder,
    const PresetNameComparator& compare);

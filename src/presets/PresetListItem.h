#pragma once
// One preset as the library's list queries hand it to the preset browser: its row ID, name and
// format, the folder it lies in (as a database path and as a file-system path) and its
// favourite or junk mark. The caller owns each record.
//
// Thread: a plain record with one owner; wideName() caches on first use, so one thread at a
// time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct PresetListItem {
  struct Data {
    std::int64_t id = 0;                  // presets.presetID
    std::string name;                     // UTF-8
    std::string extension;                // with its dot; empty for an unknown format
    std::filesystem::path directoryPath;  // file-system folder; empty outside every root
    std::filesystem::path sourcePath;     // database folder
    int mark = -1;                        // tagID of the favourite or junk mark; -1 none
    std::u16string displayText;           // left empty by the library

    // The name as wide text, converted once; lists sorted by name compare these.
    const std::u16string& wideName() const;

   private:
    mutable std::optional<std::u16string> mWideName;
  };
};

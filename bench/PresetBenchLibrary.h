// An empty preset library for the benchmarks that fill one by hand: a folder of its own under
// the temporary folder with the benchmarks' tag list, a root "Local" and the library set up
// without a scan.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AM_PresetDatabaseImpl.h"
#include "PresetBenchTags.h"

// The library in the folder (benchLibraryFolder), which the caller removes; its taxonomy from
// the tag list given (the benchmarks' own by default).
inline std::unique_ptr<AM_Presets::Database> openBenchLibrary(
    const std::filesystem::path& root, const std::string& tagList = kPresetBenchTagList) {
  std::filesystem::create_directories(root / "Local");
  std::ofstream(root / "Bench_Presets.tags") << tagList;
  std::ofstream(root / "Bench.nksmap") << "Synth\nNKSVersion=1.5\n";
  auto database = std::make_unique<AM_Presets::Database>(root / "Bench_Presets.presetsdb");
  database->addRoot("\\Local", root / "Local");
  AM_Presets::Database::Impl& library = database->impl();
  library.setUp(root / "Bench_Presets.tags", root / "Bench.nksmap", false, false, false);
  while (library.hasScanThread() && library.scanRunning()) library.onTimer();
  library.abortScanAndWait();
  return database;
}

// Adds (presetID, tagID) rows to main.tagMap through one prepared statement.
class BenchTagRows {
 public:
  explicit BenchTagRows(const AM_Sqlite::Database& connection)
      : mInsert(connection, "INSERT INTO main.tagMap VALUES(?, ?);") {}
  void add(std::int64_t presetID, std::int64_t tagID) {
    mInsert.bindInt64(1, presetID);
    mInsert.bindInt64(2, tagID);
    mInsert.step();
    mInsert.reset();
  }

 private:
  AM_Sqlite::Statement mInsert;
};

inline std::filesystem::path benchLibraryFolder(const std::string& prefix) {
  return std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
}

// Rows written straight into a bench library's tables, inside the caller's transaction.
class BenchPresetRows {
 public:
  explicit BenchPresetRows(const AM_Sqlite::Database& connection)
      : mPreset(connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 1, ?, ?, '', ?);"),
        mTag(connection, "INSERT INTO main.tagMap VALUES(?, ?);") {}
  void addPreset(std::int64_t id, const std::string& name, const std::string& path,
                 const std::string& author, const std::string& description,
                 const std::string& bank) {
    mPreset.bindInt64(1, id);
    mPreset.bindText(2, name);
    mPreset.bindText(3, path);
    mPreset.bindText(4, author);
    mPreset.bindText(5, description);
    mPreset.bindText(6, bank);
    mPreset.step();
    mPreset.reset();
  }
  void addTag(std::int64_t id, std::int64_t tagID) {
    mTag.bindInt64(1, id);
    mTag.bindInt64(2, tagID);
    mTag.step();
    mTag.reset();
  }

 private:
  AM_Sqlite::Statement mPreset;
  AM_Sqlite::Statement mTag;
};

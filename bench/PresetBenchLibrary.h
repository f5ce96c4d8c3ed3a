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

// The library in the folder (benchLibraryFolder), which the caller removes.
inline std::unique_ptr<AM_Presets::Database> openBenchLibrary(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "Local");
  std::ofstream(root / "Bench_Presets.tags") << kPresetBenchTagList;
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

// A preset list on a bench library, for the benchmarks of the browser's operations: the library
// of openBenchLibrary in a folder of its own, scripted dialogs, an offscreen editor with the
// bench's parameters, and the list with its "Local" database folder, listening to the library.
// Fill the library before attachList() or after it, as the benchmark needs; the destructor
// detaches the list and removes the folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "AM_DialogProvider.h"
#include "AM_PresetDatabaseImpl.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetBenchLibrary.h"
#include "QuietLog.h"

// A bench editor's view interface that keeps one list under its name.
class BenchListInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    return list && name && list->presetListName() == name ? list : nullptr;
  }
  ModulePresetList* list = nullptr;
};

template <class Interface = view_test::TestInterface>
struct BenchPresetList {
  BenchPresetList(const std::string& prefix, const trx_test::BenchOptions& options,
                  const std::string& tagList = kPresetBenchTagList)
      : root(benchLibraryFolder(prefix)),
        database(openBenchLibrary(root, tagList)),
        editor(options) {}
  BenchPresetList(const BenchPresetList&) = delete;
  BenchPresetList& operator=(const BenchPresetList&) = delete;
  ~BenchPresetList() {
    AM_Platform::installDialogProvider(nullptr);
    if (list) database->removeListener(list.get());
    list.reset();
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void attachList() {
    AM_Platform::installDialogProvider(&dialogs);
    list = std::make_unique<ModulePresetList>(*editor.viewMan, "Bench", "Presets", "main", 0);
    local = list->createRootFolder().addChild(
        std::make_unique<PresetDBFolder>("Local", root / "Local"));
    list->setLibrary(database);
    database->addListener(list.get(), *editor.viewMan);
  }

  QuietLog quiet;
  std::filesystem::path root;
  std::shared_ptr<AM_Presets::Database> database;
  AM_Platform::ScriptedDialogProvider dialogs;
  trx_test::EditorBench<AM_OffscreenViewMan, Interface> editor;
  std::unique_ptr<ModulePresetList> list;
  PresetFolder* local = nullptr;
};

#pragma once
// Test support: the main list "Presets" of the product on a real library, with the root folders a
// test gives it.
//
//   list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
//     root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
//   });
#include <memory>

#include "AM_PresetFolders.h"
#include "ModulePresetList.h"

namespace trx_test {

// The main list with the folders addRoots(root) adds below its root, reading the library and
// hearing its changes on the view manager's timer.
template <class AddRoots>
std::unique_ptr<ModulePresetList> makeLibraryList(
    AM_ViewMan& viewMan, const std::shared_ptr<AM_Presets::Database>& library,
    AddRoots&& addRoots) {
  auto list = std::make_unique<ModulePresetList>(viewMan, "Trommelux", "Presets", "main", 0);
  addRoots(list->createRootFolder());
  list->setLibrary(library);
  library->addListener(list.get(), viewMan);
  return list;
}

}  // namespace trx_test

#pragma once
// Test support: the main list "Presets" of the product on a real library, with the root folders a
// test gives it.
//
//   list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
//     root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
//   });
#include <memory>
#include <string>

#include "AM_PresetFolders.h"
#include "AM_View_Interface.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"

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

// What the list wrote to the core's ("PCore") text parameter of that name; empty when nothing.
inline std::string coreText(AM_View_Interface& view, const char* name) {
  const ParameterInfo* record = view.findParameter("PCore", name);
  auto* text = static_cast<const char*>(view.getParameterValuePointer(record->ParamID));
  return text ? std::string(text) : std::string();
}

}  // namespace trx_test

#pragma once
// A test view interface that finds the test's preset list by its name, as the editor's finds
// the lists it made; other names go to the base.
#include "AM_ViewPresetList.h"
#include "ViewTestSupport.h"

namespace trx_test {

struct ShownListInterface : view_test::TestInterface {
  using view_test::TestInterface::TestInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    if (shown && shown->presetListName() == name) return shown;
    return view_test::TestInterface::findPresetList(name);
  }
  AM_ViewPresetList* shown = nullptr;
};

}  // namespace trx_test

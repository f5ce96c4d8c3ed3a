#pragma once
// A test view interface that finds one preset list made by the test under its name, as the
// editor's interface finds the lists it made; other names go to the base interface.
//
//   trx_test::EditorBench<AM_OffscreenViewMan, trx_test::ShownListInterface<>> bench{...};
//   bench.viewInterface.shown = list.get();   // controls that look up "Presets" find it
//
// Thread: [editor], the test's thread.
#include "AM_ViewPresetList.h"
#include "ViewTestSupport.h"

namespace trx_test {

template <class Base = view_test::TestInterface>
struct ShownListInterface : Base {
  using Base::Base;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    if (shown && name && shown->presetListName() == name) return shown;
    return Base::findPresetList(name);
  }
  AM_ViewPresetList* shown = nullptr;  // not owned
};

}  // namespace trx_test

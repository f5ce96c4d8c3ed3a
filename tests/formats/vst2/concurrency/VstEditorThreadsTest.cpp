// The editor's thread and a host's automation thread at once: automation only marks the effect's
// changed-parameter set, the editor's steps hand the marks to the controls, and after the last
// step the controls show the last value the host sent.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AM_AGG_ViewMan.h"
#include "AM_VST_View_Interface.h"
#include "ParameterInfo.h"
#include "ViewTestSupport.h"
#include "VstTestHost.h"

namespace vst_editor_threads_test_cpp {
namespace {

using namespace trx_test;

namespace {
class VstEditorThreads : public VstFixture {};
}  // namespace

TEST_F(VstEditorThreads, AutomationThreadNeverTouchesTheControls) {
  AM_VST_View_Interface view(*wrapper, {});
  AM_AGG_ViewMan viewMan(&view, 0);
  wrapper->attachEditorView(&view);
  const ParameterInfo* record = view.findParameter("ENV1", "Atk");
  ASSERT_NE(record, nullptr);
  {
    view_test::StandInControl knob(&viewMan, AM_Rect{0, 0, 40, 40}, "Knob", view_test::kKnobPorts);
    knob.connectParameterPort(0, record);
    constexpr int kSteps = 2000;
    std::atomic<bool> done{false};
    std::thread automation([&] {
      for (int i = 0; i <= kSteps; ++i)
        effect->setParameter(effect, record->publishedIndex, float(i) / float(kSteps));
      done.store(true);
    });
    // The editor's timer steps meanwhile: every marked parameter to its controls.
    auto step = [&] {
      wrapper->changedParameters().drain([&](std::int32_t index) { view.pushEngineValue(index); });
    };
    while (!done.load()) step();
    automation.join();
    step();
    EXPECT_FLOAT_EQ(knob.getValue(0), 100.0f);
    knob.connectParameterPort(0, nullptr);
  }
  wrapper->attachEditorView(nullptr);
}

}  // namespace
}  // namespace vst_editor_threads_test_cpp

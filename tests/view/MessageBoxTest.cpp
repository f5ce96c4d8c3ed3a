// The editor's own message boxes: queued boxes come up one at a time, a layout missing a part
// is never shown, the box sits centred in the blocker, captions come from the box's texts, the
// buttons' commands reach the box, and overlay panes hidden around modal work come back.
#include <gtest/gtest.h>

#include "AM_View_ModalMessageBox.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace message_box_test_cpp {
namespace {

using input_test::Desk;

namespace {

std::string textOf(Desk& d, const char* name) {
  auto* text = dynamic_cast<AM_View_ITextControl*>(d.find(name));
  return text ? text->getControlText() : "(none)";
}

constexpr std::uint32_t kConfirm = 0x6D6D4343, kAbort = 0x6D6D4143;

// A box whose layout has no confirm button.
const ModalMessageBoxOptions kBroken{
    0, 0,
    "CONTROL type='Pane' name='ModalMessageBoxPane' bounds='0 0 100 100' parent='*placeholder*'\n"
    "CONTROL type='Label' name='ModalMessageHeadlineLabel' bounds='0 0 10 10' "
    "parent='ModalMessageBoxPane'\n"
    "CONTROL type='Label' name='ModalMessageConfirmLabel' bounds='0 0 10 10' "
    "parent='ModalMessageBoxPane'\n"
    "CONTROL type='Label' name='ModalMessageMessageLabel' bounds='0 0 10 10' "
    "parent='ModalMessageBoxPane'\n"};

class ThreeButtons : public AM_View_BaseModalMessageBox {
 public:
  ThreeButtons(AM_ViewMan* viewMan, const ModalMessageBoxOptions* options = nullptr)
      : AM_View_BaseModalMessageBox("Save?", "Save the changes?", "Yes",
                                    options ? options : &ModalMessageBoxOptions::kThreeButtons,
                                    viewMan) {}
  void onConfirmButtonClicked() override { clicks.push_back("confirm"); }
  void onDisagreeButtonClicked() override { clicks.push_back("disagree"); }
  std::vector<std::string> clicks;
};

}  // namespace

TEST(MessageBoxes, QueuedBoxesComeUpOneAfterTheOther) {
  Desk d;
  for (const char* body : {"first", "second", "third"})
    d.viewMan->receiveCom("COM_WARNING_DIALOG", body);
  EXPECT_EQ(d.viewMan->queuedMessageBoxCount(), 3);
  for (const char* expected : {"first", "second", "third"}) {
    SCOPED_TRACE(expected);
    d.viewMan->onTimer();
    ASSERT_NE(d.viewMan->frontMessageBox(), nullptr);
    EXPECT_EQ(textOf(d, "ModalMessageMessageLabel"), expected);
    EXPECT_EQ(textOf(d, "ModalMessageHeadlineLabel"), "Warning");
    EXPECT_EQ(textOf(d, "ModalMessageConfirmLabel"), "OK");
    EXPECT_TRUE(d.find("ModalMessageBlockerPane")->isVisible(false));
    // The box stays until its button is clicked.
    d.viewMan->onTimer();
    EXPECT_EQ(textOf(d, "ModalMessageMessageLabel"), expected);
    EXPECT_TRUE(d.viewMan->dispatchCommand(kConfirm, nullptr, nullptr));
    EXPECT_FALSE(d.find("ModalMessageBlockerPane")->isVisible(false));
  }
  d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->frontMessageBox(), nullptr);
  EXPECT_FALSE(d.viewMan->dispatchCommand(kConfirm, nullptr, nullptr));
}

TEST(MessageBoxes, ABoxMissingAPartIsNeverShown) {
  Desk d;
  trx_test::LogCapture log;
  d.viewMan->queueMessageBox(std::make_unique<ThreeButtons>(d.viewMan.get(), &kBroken));
  d.viewMan->receiveCom("COM_WAVETABLE_MISSING", "Saw.wt");
  d.viewMan->onTimer();
  EXPECT_TRUE(log.contains(
      "Error! AM_View_BaseModalMessageBox::init can't find ModalMessageConfirmButton"));
  // The next box came up at the same step.
  d.viewMan->onTimer();
  ASSERT_NE(d.viewMan->frontMessageBox(), nullptr);
  EXPECT_EQ(d.viewMan->frontMessageBox()->getHeadline(), "File Missing");
  EXPECT_NE(
      textOf(d, "ModalMessageMessageLabel").find("Wavetable file 'Saw.wt' could not be found"),
      std::string::npos);
}

TEST(MessageBoxes, TheBoxIsCentredAndCaptionsFollowItsTexts) {
  Desk d;
  auto owned = std::make_unique<ThreeButtons>(d.viewMan.get());
  ThreeButtons* box = owned.get();
  d.viewMan->queueMessageBox(std::move(owned));
  d.viewMan->onTimer();
  ASSERT_EQ(d.viewMan->frontMessageBox(), box);
  // The layout says 342 153 298 226; the blocker covers the 400 x 300 editor.
  const AM_Rect& pane = d.find("ModalMessageBoxPane")->bounds();
  EXPECT_FLOAT_EQ(pane.x, 200.0f - 149.0f);
  EXPECT_FLOAT_EQ(pane.y, 150.0f - 113.0f);
  EXPECT_EQ(textOf(d, "ModalMessageAbortLabel"), "Cancel");  // "Abort" in the layout
  EXPECT_EQ(textOf(d, "ModalMessageDisagreeLabel"), "No");
  EXPECT_EQ(d.find("ModalMessageBlockerPane")->getPriority(), 40);
  EXPECT_GE(d.viewMan->getOverlayIndex(d.find("ModalMessageBlockerPane")), 0);
  // Disagree reaches the box, then it closes.
  EXPECT_TRUE(d.viewMan->dispatchCommand(0x6D6D4443, nullptr, nullptr));
  EXPECT_EQ(box->clicks, (std::vector<std::string>{"disagree"}));
  EXPECT_EQ(box->isDone(), 1);
  EXPECT_EQ(d.viewMan->getOverlayIndex(d.find("ModalMessageBlockerPane")), -1);
  d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->frontMessageBox(), nullptr);
  // A second box reuses the blocker and replaces the old box pane.
  d.viewMan->queueMessageBox(std::make_unique<AM_View_SimpleMessageBox>(d.viewMan.get(), "A", "B"));
  d.viewMan->onTimer();
  std::vector<AM_ViewControl*> panes;
  d.find("ModalMessageBlockerPane")->collectByTypeName(panes, "Pane");
  EXPECT_EQ(std::count_if(panes.begin(), panes.end(),
                          [](AM_ViewControl* c) {
                            return std::string(c->getName()) == "ModalMessageBoxPane";
                          }),
            1);
  EXPECT_TRUE(d.viewMan->dispatchCommand(kAbort, nullptr, nullptr));
}

TEST(MessageBoxes, OverlayPanesHiddenAroundModalWorkComeBack) {
  Desk d;
  for (const char* name : {"GeneralLinkOVL", "PresetBrowserOVL", "TagPane"})
    d.addPane(name, {0, 0, 50, 50});
  d.find("GeneralLinkOVL")->setVisible(false, AM_ViewControl::kAllLayers, false);
  d.find("PresetBrowserOVL")->setVisible(false, AM_ViewControl::kAllLayers, false);
  std::uint8_t memory[3] = {};
  hideOverlayPanes(memory, true, d.viewMan.get());
  EXPECT_FALSE(d.find("TagPane")->isVisible(false));
  hideOverlayPanes(memory, false, d.viewMan.get());
  EXPECT_TRUE(d.find("TagPane")->isVisible(false));
  EXPECT_FALSE(d.find("GeneralLinkOVL")->isVisible(false));
  EXPECT_FALSE(d.find("PresetBrowserOVL")->isVisible(false));
}

}  // namespace
}  // namespace message_box_test_cpp

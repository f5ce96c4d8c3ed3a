// The editor's message boxes and message page with the real buttons: the engine's latency
// message brings up its box, a click on "OK" closes it at the next step, a three-button box
// answers each button, and the message page's link button opens its address.
#include <gtest/gtest.h>

#include "AM_View_Button.h"
#include "AM_View_ModalMessageBox.h"
#include "ButtonTestSupport.h"

namespace button_message_box_test_cpp {
namespace {

using button_test::ButtonDesk;

namespace {

std::string textOf(ButtonDesk& d, const char* name) {
  auto* text = dynamic_cast<AM_View_ITextControl*>(d.find(name));
  return text ? text->getControlText() : "(none)";
}

// A press and release at the button's middle, on its caption label (which lets clicks through).
void clickButton(ButtonDesk& d, const char* name) {
  const AM_Rect& r = d.find(name)->bounds();
  const AM_Point at{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  d.viewMan->handleMouseDown(at, 0);
  d.viewMan->handleMouseUp(at);
}

class Question : public AM_View_BaseModalMessageBox {
 public:
  Question(AM_ViewMan* viewMan, std::vector<std::string>& answers)
      : AM_View_BaseModalMessageBox("Save?", "Save the changes?", "Yes",
                                    &ModalMessageBoxOptions::kThreeButtons, viewMan),
        mAnswers(answers) {}
  void onConfirmButtonClicked() override { mAnswers.push_back("yes"); }
  void onAbortButtonClicked() override {
    mAnswers.push_back("cancel");
    AM_View_BaseModalMessageBox::onAbortButtonClicked();
  }
  void onDisagreeButtonClicked() override { mAnswers.push_back("no"); }

 private:
  std::vector<std::string>& mAnswers;
};

}  // namespace

TEST(ButtonMessageBoxes, TheLatencyBoxIsAnsweredByClickingOk) {
  ButtonDesk d;
  d.viewMan->receiveCom("COM_LATENCY_EMERGENCY", "");
  d.ticks(2);
  ASSERT_NE(d.viewMan->frontMessageBox(), nullptr);
  EXPECT_EQ(textOf(d, "ModalMessageHeadlineLabel"), "Base Latency Reset");
  EXPECT_EQ(textOf(d, "ModalMessageMessageLabel"),
            AM_View_BaseLatencyEmergencyMessageBox::kMessage);
  EXPECT_EQ(textOf(d, "ModalMessageConfirmLabel"), "OK");
  AM_ViewControl* blocker = d.find("ModalMessageBlockerPane");
  AM_ViewControl* box = d.find("ModalMessageBoxPane");
  ASSERT_TRUE(blocker && box);
  EXPECT_TRUE(blocker->isVisible(false));
  // Centred in the blocker whatever the layout said.
  EXPECT_FLOAT_EQ(box->bounds().x - blocker->bounds().x,
                  (blocker->bounds().width - box->bounds().width) / 2);
  auto* ok = dynamic_cast<AM_View_Button*>(d.find("ModalMessageConfirmButton"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->actionId(), 0x6D6D4343u);
  EXPECT_STREQ(d.viewMan->getStringPreference("AudioPrefs", "BaseLatencyBuffer16", 0, "", 3),
               "YES");

  // The button's click hides the box; the next step deletes it.
  clickButton(d, "ModalMessageConfirmButton");
  EXPECT_FALSE(blocker->isVisible(false));
  ASSERT_NE(d.viewMan->frontMessageBox(), nullptr);  // deleted at the next step
  d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->frontMessageBox(), nullptr);
}

TEST(ButtonMessageBoxes, EachButtonOfAThreeButtonBoxAnswers) {
  struct Case {
    const char* button;
    const char* answer;
  };
  const Case cases[] = {{"ModalMessageConfirmButton", "yes"},
                        {"ModalMessageDisagreeButton", "no"},
                        {"ModalMessageAbortButton", "cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ButtonDesk d(800, 600);
    std::vector<std::string> answers;
    d.viewMan->queueMessageBox(std::make_unique<Question>(d.viewMan.get(), answers));
    d.viewMan->onTimer();
    ASSERT_NE(d.viewMan->frontMessageBox(), nullptr);
    EXPECT_EQ(textOf(d, "ModalMessageAbortLabel"), "Cancel");
    EXPECT_EQ(textOf(d, "ModalMessageDisagreeLabel"), "No");
    clickButton(d, c.button);
    EXPECT_EQ(answers, std::vector<std::string>{c.answer});
    d.viewMan->onTimer();
    EXPECT_EQ(d.viewMan->frontMessageBox(), nullptr);
  }
}

TEST(ButtonMessageBoxes, TheMessagePagesLinkButtonOpensItsAddress) {
  ButtonDesk d(600, 400);
  button_test::RecordingOpener opener;
  ASSERT_TRUE(d.viewMan->createFallbackPane("Installation Issue: No GUI resources", true));
  for (const char* label : {"Message", "Message2", "Message3", "Message4"})
    EXPECT_NE(textOf(d, label), "(none)") << label;
  EXPECT_EQ(textOf(d, "Message"), "Installation Issue: No GUI resources");
  auto* link = dynamic_cast<AM_View_Button*>(d.find("link"));
  ASSERT_NE(link, nullptr);
  d.click("link");
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].rfind("https://", 0), 0u);
  EXPECT_STREQ(link->getControlText(), opener.opened[0].c_str());
}

}  // namespace
}  // namespace button_message_box_test_cpp
